#pragma once

#include "Defragmenter/DefragContentAnalyzer.h"
#include "Defragmenter/QuickTime/Impl/AtomHeaders.h"
#include "Defragmenter/QuickTime/Impl/FragmentRuns.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ContentRecognition {
class FileLayoutSection;
}

namespace ContentRecognition::QuickTime {

class AtomInformation;
class LogicalFile;
class IndexVerdicts;

// One candidate QuickTime/MP4 file at an atom the handler found (offset 0 of
// this view). assembleFile reads the head, the run of top-level atoms that
// lie back to back from offset 0, and by what it holds hands the file to one
// of five strategies: moov in the head with a broken or missing mdat, media
// data before its head (reverse order), and media data without a moov. Each
// places the media data with the sample analysis, which finds the gaps of
// foreign data inside it. Scan thread only; nothing leaves assembleFile as
// an exception.
class DefragContentAnalyzerQuickTime : public DefragContentAnalyzer {
 public:
  using DefragContentAnalyzer::DefragContentAnalyzer;

  // 0 exact, 1 gaps still open or a gap placed by no frame check (see
  // SampleAnalyzer::unconfirmedGap), 2 no file here. The layout changes only
  // on 0 and 1; the file type is MP4 until a file is assembled.
  std::uint8_t assembleFile() override;
  // MP4, 3GP, 3G2, CR3 or MOV by the ftyp's major brand; meaningful after
  // assembleFile.
  FileInf::EFileType fileType() const override { return FFileType; }
  bool unconfirmed() const override { return FUnconfirmed; }

  // The major brand's file type: "isom", "iso2", "avc1" and "mp4…" MP4,
  // "3gp…" 3GP, "3g2…" 3G2, "crx…" CR3 (Canon raw), anything else MOV. Four bytes.
  static FileInf::EFileType fileTypeOfBrand(const std::uint8_t* brand);

  // The scan's record of indexes without sample tables, which the
  // mdat-anchored search then skips; none by default.
  void setIndexVerdicts(std::shared_ptr<IndexVerdicts> indexes) { FIndexVerdicts = std::move(indexes); }

 private:
  // The tests' window onto the head and tail builders.
  friend struct HeadTailProbe;

  using FilePtr = std::shared_ptr<LogicalFile>;
  using AtomPtr = std::shared_ptr<AtomInformation>;

  // Which of the two forms the mdat-anchored search runs.
  enum class EAnchoredForm { Head, Tail };

  // The view offset in [begin, end) where the nearest of the patterns begins,
  // window by window (4 MiB); all bits set when none.
  std::uint64_t findNextPattern(const std::vector<std::string>& patterns, std::uint64_t begin, std::uint64_t end);
  // MOV unless the file has one ftyp with a brand of another type.
  FileInf::EFileType fileTypeOf(const LogicalFile& file);
  // A HEIF image file's head: a meta atom and an ftyp naming the image
  // brand, not the image-sequence one.
  bool isStillPicture(const LogicalFile& file);

  // Head and tail atoms.
  FilePtr buildFileHeadFromAtoms(std::uint64_t position);
  AtomPtr createTopLevelAtomInformation(std::uint64_t position);
  AtomPtr createTopLevelAtomInformation(const FileLayoutSection& section);
  // Null for no valid top-level atom (too few bytes for its header included)
  // or a container whose children cannot be read.
  AtomPtr makeTopLevelAtom(std::uint64_t position, const FileLayoutSection* section);
  // The moov at `position` read across other files' clusters; null when no
  // placement of gaps within the bounds makes it read.
  AtomPtr makeSplitAtom(std::uint64_t position);
  bool canAppendFileHeadAtom(FilePtr file, AtomPtr atom);
  // A moof whose track runs read and whose mdat follows it.
  bool canTakeMoof(FilePtr file, AtomPtr atom);
  [[nodiscard]] bool appendFileHeadAtom(FilePtr file, AtomPtr atom);
  bool canAppendFileTailAtom(FilePtr file, AtomPtr atom);
  [[nodiscard]] bool appendFileTailAtom(FilePtr file, AtomPtr atom);
  void buildFileTailFromAtoms(FilePtr file, std::uint64_t position);

  // Strategies: each completes the file in place.
  [[nodiscard]] bool assembleFileHaveMoovHaveMdatHeader(FilePtr file);
  [[nodiscard]] bool assembleFileHaveMoovMissMdat(FilePtr file);
  [[nodiscard]] bool assembleFileReverseOrder(FilePtr file);
  [[nodiscard]] bool assembleFileMissMoovHaveMdat(FilePtr file);
  [[nodiscard]] bool assembleFileMissMoovHaveMdatHeader(FilePtr file);
  [[nodiscard]] bool assembleAnchoredOnMdat(FilePtr file, EAnchoredForm form);
  // The atom header at a candidate of that search, read once a scan
  // (IndexVerdicts) when the analyzer has the scan's verdicts.
  Atom64 candidateHeader(std::uint64_t candidate);

  // The mdat at `position` placed whole at `logicalPosition`, then the tail.
  [[nodiscard]] bool placeWholeMdat(FilePtr file, std::uint64_t position, std::uint64_t logicalPosition, const char* message);
  // The mdat placed with the gaps the sample analysis finds, then the tail;
  // false (section logged) when it finds none that fit.
  [[nodiscard]] bool placeDefragmentedMdat(FilePtr file, std::uint64_t position, std::uint64_t logicalPosition,
                             std::uint64_t size, bool warnOnFailure);

  // A moof read where a fragment may begin: whole, or with one gap of
  // other files' clusters at a unit boundary inside it or right behind it.
  struct FragmentHead {
    std::vector<FragmentSample> FSamples;
    std::vector<std::uint8_t> FBytes;
    std::uint64_t FLength = 0;
    std::uint64_t FGapAt = 0;
    // 0: the moof lies whole where it begins.
    std::uint64_t FGap = 0;
    std::uint64_t FMdatPosition = 0;
    std::uint32_t FSequence = 0;
    // No other placement of the gap read as well.
    bool FCertain = true;
  };

  // The fragments after the head, each mdat placed by the samples its
  // moof's track runs list (gaps found by the sample analysis); a next
  // moof is looked for right behind the last mdat, or, when that ended on
  // a unit boundary, on the boundaries after it with the next number. False
  // only when the moof the head ended with cannot be given its mdat.
  [[nodiscard]] bool assembleFragments(FilePtr file);
  // The fragment at `position` as readFragmentHead's placements read it;
  // `sequence` set: only a moof of that number.
  // The moof begins at file offset `logical`.
  std::optional<FragmentHead> readFragmentHead(std::uint64_t logical, std::uint64_t position,
                                               const std::map<std::uint32_t, std::uint32_t>& defaults,
                                               std::optional<std::uint32_t> sequence);
  // The moof's bytes from `position`, a gap of `gap` bytes at gapAt; false
  // when the view lacks them.
  bool readMoofBytes(std::uint64_t position, std::uint64_t length, std::uint64_t gapAt, std::uint64_t gap,
                     std::vector<std::uint8_t>& bytes);
  // Whether an mdat whose payload the samples fill (the mdat at file offset
  // mdatLogical) begins at `position`.
  bool fragmentMdatAt(std::uint64_t position, std::uint64_t mdatLogical, const std::vector<FragmentSample>& samples);
  // The atom of a fragment's moof; null when its children do not read.
  AtomPtr fragmentHeadAtom(const FragmentHead& head, std::uint64_t position);
  // Where, from an mdat's end on and a unit after another, the next
  // fragment's moof (numbered `sequence` when set) or the index begins;
  // kNoPosition when none does within the gap limit.
  std::uint64_t nextFragmentAnchor(std::uint64_t mdatEnd, std::uint64_t logicalEnd,
                                   const std::map<std::uint32_t, std::uint32_t>& defaults,
                                   std::optional<std::uint32_t> sequence);
  // Appends the fragment's mdat at `position` (its moof numbered
  // `sequence`): whole when every sample passes there and the next fragment
  // follows, else with the gaps the sample analysis finds, ending where the
  // next fragment begins when one is found.
  [[nodiscard]] bool placeFragmentMdat(FilePtr file, std::uint64_t position, const std::vector<FragmentSample>& samples,
                                       const std::map<std::uint32_t, std::uint32_t>& defaults,
                                       std::optional<std::uint32_t> sequence);
  // An mfra whose closing mfro gives its size.
  bool isFragmentIndexAt(std::uint64_t position);
  bool onUnitBoundary(std::uint64_t position);
  std::uint64_t fragmentGapLimit() const;

  // Moof bytes the fragment search of this file may still read.
  std::uint64_t FFragmentReadBudget = 0;
  FileInf::EFileType FFileType = FileInf::ftMP4;
  // A gap of the media data lies inside a frame and may hide the movie's
  // own clusters: the layout, complete or not, is never called exact.
  bool FUnconfirmed = false;
  std::shared_ptr<IndexVerdicts> FIndexVerdicts;
};

}  // namespace ContentRecognition::QuickTime

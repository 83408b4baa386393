#pragma once

#include "Defragmenter/DefragContentAnalyzer.h"
#include "Defragmenter/QuickTime/Impl/AtomHeaders.h"

#include <cstdint>
#include <memory>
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

  FileInf::EFileType FFileType = FileInf::ftMP4;
  // A gap of the media data lies inside a frame and may hide the movie's
  // own clusters: the layout, complete or not, is never called exact.
  bool FUnconfirmed = false;
  std::shared_ptr<IndexVerdicts> FIndexVerdicts;
};

}  // namespace ContentRecognition::QuickTime

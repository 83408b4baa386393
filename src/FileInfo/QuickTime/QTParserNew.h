#pragma once

#include "BlockIO/ExtentList.h"
#include "FileInfo/Parser.h"
#include "FileInfo/QuickTime/QTAtomRecords.h"
#include "FileInfo/QuickTime/QuickTimeAtomInfo.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/SystemTime.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace FileInf {

// Where the head atoms (ftyp, moov) and the media data (mdat) of a file lie.
enum EQuickTimeFileLayout : std::uint8_t {
  qtlContiguous = 0,              // one run of atoms from the start
  qtlContiguousZeroSizeMdat = 1,  // head atoms, then an mdat of size 0 (never finished)
  qtlDetachedMdatFront = 2,       // media data at the start, the head atoms up to 128 MiB further on
  qtlDetachedMdatBack = 3,        // head atoms at the start, the media data up to 128 GiB further on
};

// QuickTime movies and the ISO base media family (MP4, M4A, M4V, 3GP, 3G2,
// CR3 ...) that start at offset 0 of the view. Walks the atoms into a tree,
// decides the layout and the bytes that make up the file (extentList), the
// file type from the ftyp brands and the track handlers, and reads creation
// time, duration, picture size, audio channels and sample rate.
//
// Only layouts enabled with setLayoutEnabled are accepted (none after
// construction). For the detached layouts the video track's sample table says
// where the media data must lie; the view's find (and its search cache) looks
// for the missing part. The parse flags change nothing; fileSize stays 0.
//
// Results: Parsed, or NotMine / CutShort for data that is no such file, a
// layout that is not enabled or a detached part that cannot be found.
// An mdat that runs past the end of the data is taken up to that end, so a
// movie cut short keeps what was written. Hostile data: atoms nest at most maxNestingDepth levels (deeper containers
// stay leaves), an atom smaller than its header ends its walk, and sample
// tables are checked against their atom's size before anything is allocated.
class QTParserNew : public Parser {
 public:
  static constexpr int maxNestingDepth = 64;
  static constexpr std::uint32_t maxSampleCount = 10'000'000;
  static constexpr std::uint64_t ftypSearchWindow = std::uint64_t{128} << 20;  // layout 2
  static constexpr std::uint64_t mdatSearchWindow = std::uint64_t{128} << 30;  // layout 3

  using AtomPtr = std::shared_ptr<QuickTimeAtomInfo>;

  // The parse state: the top-level atoms with their trees, the metadata and
  // the file's extents in positions of the parser's view.
  struct QuickTimeFile {
    // Top-level atoms in file order, keyed by their position in the parser's
    // view (for layout 2, the media atoms behind the head carry their logical
    // position instead).
    std::vector<std::pair<std::uint64_t, AtomPtr>> atoms;
    std::multimap<std::uint32_t, AtomPtr> atomsByType;
    Utils::SystemTime timeStamp;
    float duration = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t audioChannels = 0;
    std::uint32_t audioFrequency = 0;
    std::uint32_t audioBitRate = 0;  // nothing sets it
    std::string majorBrand;
    std::set<std::string> compatibleBrands;
    bool hasVideoTrack = false;
    bool hasSoundTrack = false;
    Utils::ExtentList extents;

    void clear();
  };

  // Where each video sample lies in the reassembled file.
  struct SampleLocations {
    std::vector<std::uint64_t> offsets;
    std::uint64_t endOffset = 0;  // just past the last sample; 0 until set
  };

  QTParserNew(Utils::DataView& view, std::uint64_t offset, std::uint64_t limit);
  ~QTParserNew() override;

  void setLayoutEnabled(EQuickTimeFileLayout layout, bool on);
  bool isLayoutEnabled(EQuickTimeFileLayout layout) const;
  // Structure dumps and the debug lines of the search; on after construction.
  void enableVerboseDebug(bool on) { FVerboseDebug = on; }

  // Results of the last accepted parse.
  const Utils::ExtentList& extentList() const { return FFile.extents; }
  const Utils::SystemTime& timeStamp() const { return FFile.timeStamp; }
  float duration() const { return FFile.duration; }
  std::uint32_t width() const { return FFile.width; }
  std::uint32_t height() const { return FFile.height; }
  std::uint32_t audioChannels() const { return FFile.audioChannels; }
  std::uint32_t audioFrequency() const { return FFile.audioFrequency; }
  std::uint32_t audioBitRate() const { return FFile.audioBitRate; }
  const QuickTimeFile& file() const { return FFile; }
  EQuickTimeFileLayout layout() const { return FLayout; }

  // The first atom of that type in document order (an atom, then its
  // children, then the atoms after it), or null.
  static AtomPtr findFirstAtomOfType(const QuickTimeFile& file, std::uint32_t type);

  // The video track of the first moov: one offset per sample and the end of
  // the last. False when there is no video track or its tables do not fit
  // together. More than maxSampleCount samples: true with no offsets.
  [[nodiscard]] bool collectVideoSampleLocations(const QuickTimeFile& file, SampleLocations& out);
  [[nodiscard]] bool extractSampleLocations(const QuickTimeAtomInfo& stsz, const QuickTimeAtomInfo& stsc,
                              const QuickTimeAtomInfo& chunkTable, SampleLocations& out);

  // A JPEG start of image with a quantisation table, or a big-endian length
  // below 1 MiB (not eight zero bytes, except for the first sample).
  static bool isPlausibleSampleStart(const std::uint8_t (&bytes)[8], std::uint64_t sampleIndex);

  void log(Log::ObjectLogger& logger) const override;

 protected:
  ParseResult doParse() override;
  void reset() override;

 private:
  ParseResult buildAtomTree(std::uint64_t start, QuickTimeFile& file);
  AtomPtr createAtomInfo(std::uint64_t positionInLogicalFile, std::uint64_t position);
  bool canAppendTopLevelAtom(const AtomPtr& atom, const QuickTimeFile& file);
  void buildChildTree(QuickTimeAtomInfo& atom, int depth);
  // Whether the item locations (meta/iloc) of a picture already walked put
  // item data into this further mdat.
  [[nodiscard]] bool holdsItemData(const QuickTimeAtomInfo& mdat, const QuickTimeFile& file);
  // Whether an iloc body [p, end) places data of this file in [begin, stop).
  [[nodiscard]] bool itemLocatedIn(std::uint64_t p, std::uint64_t end, std::uint64_t begin, std::uint64_t stop);
  bool isValidHeader(const QTAtom64& header, std::uint64_t room) const;

  // The detached layouts.
  ParseResult acceptZeroSizeMdat(QuickTimeFile& file, std::uint64_t headEnd);
  ParseResult findHeadBehindMdat(QuickTimeFile& file, std::uint64_t headEnd);
  ParseResult findMdatBehindHead(QuickTimeFile& file, std::uint64_t headEnd);
  bool isZeroSizeMdat(std::uint64_t position);
  [[nodiscard]] bool scanForFtyp(std::uint64_t from, std::uint64_t to, const AtomPtr& mdatNode, QuickTimeFile& candidate);
  bool isFtypForMdatNode(std::uint64_t candidatePosition, const AtomPtr& mdatNode, QuickTimeFile& candidate);
  [[nodiscard]] bool scanForMdat(std::uint64_t from, std::uint64_t to, std::uint64_t headEnd, const SampleLocations& samples,
                   std::uint64_t& mdatPosition);
  bool isMdatForSamples(std::uint64_t candidatePosition, std::uint64_t headEnd, const SampleLocations& samples);
  void appendDetachedMdat(QuickTimeFile& file, std::uint64_t mdatPosition);
  // collectVideoSampleLocations, failing also for a table without samples
  // (none, or too many to expand): such a table cannot place the media data.
  [[nodiscard]] bool collectUsableSamples(const QuickTimeFile& file, SampleLocations& out);

  void determineFileType(QuickTimeFile& file);
  void readAtomMetadata(const QuickTimeAtomInfo& atom, QuickTimeFile& file);
  void readBrands(const QuickTimeAtomInfo& atom, QuickTimeFile& file);
  void readMovieHeader(const QuickTimeAtomInfo& atom, QuickTimeFile& file);
  void readTrackHeader(const QuickTimeAtomInfo& atom, QuickTimeFile& file);
  void readSampleDescriptions(const QuickTimeAtomInfo& atom, QuickTimeFile& file);
  void dumpTree(const QuickTimeFile& file);
  void dumpNode(const QuickTimeAtomInfo& atom, int depth);

  std::uint32_t be32(std::uint64_t offset) { return Utils::msbtoh(at<std::uint32_t>(offset)); }
  std::uint16_t be16(std::uint64_t offset) { return Utils::msbtoh(at<std::uint16_t>(offset)); }
  std::uint64_t be64(std::uint64_t offset) { return Utils::msbtoh(at<std::uint64_t>(offset)); }

  QuickTimeFile FFile;
  std::string FHandlerType;  // of the hdlr atom read last
  std::uint8_t FLayoutMask = 0;
  bool FVerboseDebug = true;
  EQuickTimeFileLayout FLayout = qtlContiguous;
};

}  // namespace FileInf

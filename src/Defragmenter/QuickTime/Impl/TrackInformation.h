#pragma once

#include "Defragmenter/QuickTime/Impl/TrackRecords.h"
#include "FileInfo/QuickTime/SampleTables.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Log {
class ObjectLogger;
}

namespace Utils {
class DataView;
}

namespace ContentRecognition::QuickTime {

class AtomInformation;

// One track atom ("trak") of a movie being rebuilt: its header values, its
// kind, its sample descriptions and the sample tables that place its
// samples. Filled once by initFromTrakAtom from the atom tree (children
// already parsed), then only read; shared by the logical file and the
// sample collection. The view is borrowed. Scan thread only.
//
// Every table is bounded before it is allocated: at most kMaxSampleDescriptions
// descriptions, kMaxSampleToChunkEntries sample-to-chunk runs and
// kMaxTableEntries sizes or chunk offsets, each table inside its atom.
class TrackInformation {
 public:
  static constexpr std::uint32_t FInvalid32 = 0xFFFFFFFF;
  static constexpr std::uint64_t FInvalid64 = ~std::uint64_t{0};
  static constexpr std::uint32_t kMaxSampleDescriptions = 1000;
  static constexpr std::uint32_t kMaxSampleToChunkEntries = 20000;
  static constexpr std::uint32_t kMaxTableEntries = 20000000;

  using VideoDescriptions = std::map<std::uint32_t, VideoSampleDescription>;
  using AudioDescriptions = std::map<std::uint32_t, AudioSampleDescription>;
  using SampleChunkMap = std::map<std::uint32_t, SampleChunkMapEntry>;
  using AtomPtr = std::shared_ptr<AtomInformation>;

  TrackInformation(Utils::DataView& view, bool verboseDebug);

  void clear();
  // Clears, then reads the track. False, logged, on any failure: the record
  // is cleared again, except after a read past the view's end, which leaves
  // what was read (the caller drops the track either way).
  bool initFromTrakAtom(const AtomPtr& trak);

  bool verboseDebug() const { return FVerboseDebug; }
  std::uint32_t trackId() const { return FTrackId; }
  std::uint64_t trackDuration() const { return FTrackDuration; }
  std::uint32_t width() const { return FWidth; }
  std::uint32_t height() const { return FHeight; }
  std::uint64_t mediaDuration() const { return FMediaDuration; }
  std::uint32_t timeScale() const { return FTimeScale; }
  const std::string& componentType() const { return FComponentType; }
  const std::string& componentSubType() const { return FComponentSubType; }
  EMediaTrackHandler trackHandler() const { return FTrackHandler; }
  const VideoDescriptions& videoSampleDescriptions() const { return FVideoSampleDescriptions; }
  const AudioDescriptions& audioSampleDescriptions() const { return FAudioSampleDescriptions; }
  const SampleChunkMap& sampleChunkMap() const { return FSampleChunkMap; }
  const SampleSizes& sampleSizes() const { return FSampleSizes; }
  const std::vector<std::uint64_t>& chunkOffsets() const { return FChunkOffsets; }

  void log(Log::ObjectLogger& logger) const;

  // The steps of initFromTrakAtom, each on its atom; false, logged, when the
  // track cannot be used. Reads past the view throw Utils::DataAccessError.
  bool parseTkhd(AtomPtr atom);
  bool parseMdia(AtomPtr atom);
  bool parseMdhd(AtomPtr atom);
  bool parseHdlr(AtomPtr atom);
  bool parseMinf(AtomPtr atom);
  // The sample tables (TrackSampleTables.cpp).
  bool parseStblVideo(AtomPtr atom);
  bool parseStblSound(AtomPtr atom);
  bool parseStblCommon(AtomPtr atom);
  bool parseStsdVideo(AtomPtr atom);
  bool parseStsdSound(AtomPtr atom);
  bool parseStsc(AtomPtr atom);
  bool parseStsz(AtomPtr atom);
  bool parseStz2(AtomPtr atom);
  bool parseStco(AtomPtr atom);
  bool parseCo64(AtomPtr atom);

 private:
  // stco and co64: a count, then that many chunk offsets of 4 or 8 bytes.
  bool parseChunkOffsets(const AtomPtr& atom, std::uint32_t entryBytes);
  // The child atoms of a sample entry, from `begin` to `end` (the entry's
  // end, never past its stsd): a warning for each, `known` types excepted.
  void walkSampleEntryChildren(std::uint64_t begin, std::uint64_t end, const char* message,
                               const std::vector<std::uint32_t>& known);
  // The content of the first child atom of `type` between `begin` and `end`
  // (a sample entry's children), when it fits there and is not empty or
  // longer than VideoSampleDescription::kMaxConfiguration; else empty.
  std::vector<std::uint8_t> readConfiguration(std::uint64_t begin, std::uint64_t end, std::uint32_t type);
  // First byte of a table atom's content: after its 8- or 16-byte header
  // and the version and flags.
  static std::uint64_t tableContent(const AtomInformation& atom);
  // Bytes from tableContent to the atom's end.
  static std::uint64_t tableLength(const AtomInformation& atom);
  // True when the shared reader read the table; else logged.
  bool tableRead(const AtomPtr& atom, FileInf::ESampleTableRead verdict);
  using ChildParser = bool (TrackInformation::*)(AtomPtr);
  // The one child of `type` in `atom`, parsed; false, logged, when it is
  // missing or does not parse.
  bool parseUniqueChild(const AtomPtr& atom, const char (&type)[5], ChildParser parse);
  // Exactly one of two alternative children (32- or 64-bit forms of a
  // table), parsed; false, logged, when both or neither are there or the one
  // there does not parse.
  bool parseEitherChild(const AtomPtr& atom, const char (&type1)[5], ChildParser parse1, const char (&type2)[5],
                        ChildParser parse2);

  Utils::DataView& FView;
  bool FVerboseDebug;
  std::uint32_t FTrackId = FInvalid32;
  std::uint64_t FTrackDuration = FInvalid64;
  std::uint32_t FWidth = FInvalid32;
  std::uint32_t FHeight = FInvalid32;
  std::uint64_t FMediaDuration = FInvalid64;
  std::uint32_t FTimeScale = FInvalid32;
  std::string FComponentType;
  std::string FComponentSubType;
  EMediaTrackHandler FTrackHandler = EMediaTrackHandler::UNKNOWN;
  VideoDescriptions FVideoSampleDescriptions;
  AudioDescriptions FAudioSampleDescriptions;
  SampleChunkMap FSampleChunkMap;
  SampleSizes FSampleSizes;
  std::vector<std::uint64_t> FChunkOffsets;
};

}  // namespace ContentRecognition::QuickTime

// The sample-table members of TrackInformation: sample descriptions here;
// sample-to-chunk runs, sample sizes and chunk offsets through the reader
// the content recognizer shares.

#include "BlockIO/DataView.h"
#include "Defragmenter/QuickTime/Impl/AtomInformation.h"
#include "Defragmenter/QuickTime/Impl/AtomTypes.h"
#include "Defragmenter/QuickTime/Impl/TrackContentRecords.h"
#include "Defragmenter/QuickTime/Impl/TrackInformation.h"
#include "FileInfo/QuickTime/SampleTables.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>

namespace ContentRecognition::QuickTime {

namespace {

using Label = Log::ObjectLogLineLabel;
using Log::kSpace;

std::string fourBytes(const std::uint8_t* bytes) { return std::string(reinterpret_cast<const char*>(bytes), 4); }


}  // namespace

std::uint64_t TrackInformation::tableContent(const AtomInformation& atom) {
  return atom.section().sourceBegin() + (atom.is64Bit() ? 20 : 12);
}

std::uint64_t TrackInformation::tableLength(const AtomInformation& atom) {
  return Utils::satSub(atom.section().logicalLength(), tableContent(atom) - atom.section().sourceBegin());
}

bool TrackInformation::tableRead(const AtomPtr& atom, FileInf::ESampleTableRead verdict) {
  if (verdict == FileInf::ESampleTableRead::TooManyEntries)
    LOG_WARNING << std::hex << "Too many entries: " << Label("Info") << atom;
  else if (verdict == FileInf::ESampleTableRead::LargerThanAtom)
    LOG_WARNING << std::hex << "Data doesn't fit in container: " << Label("Info") << atom;
  return verdict == FileInf::ESampleTableRead::Read;
}

bool TrackInformation::parseUniqueChild(const AtomPtr& atom, const char (&type)[5], ChildParser parse) {
  const auto child = atom->findUniqueAtomOfType(qtType(type));
  if (!child) {
    LOG_WARNING << std::hex << "No " << type << " in " << Label("Info") << atom;
    return false;
  }
  if (!(this->*parse)(child)) {
    LOG_WARNING << std::hex << "Could not parse " << Label("Child") << child;
    return false;
  }
  return true;
}

bool TrackInformation::parseEitherChild(const AtomPtr& atom, const char (&type1)[5], ChildParser parse1,
                                        const char (&type2)[5], ChildParser parse2) {
  const auto child1 = atom->findUniqueAtomOfType(qtType(type1));
  const auto child2 = atom->findUniqueAtomOfType(qtType(type2));
  if (child1 && child2) {
    LOG_WARNING << std::hex << "Both " << type1 << " and " << type2 << " in " << Label("Info") << atom;
    return false;
  }
  if (!child1 && !child2) {
    LOG_WARNING << std::hex << "No " << type1 << " or " << type2 << " in " << Label("Info") << atom;
    return false;
  }
  if (child1 && !(this->*parse1)(child1)) {
    LOG_WARNING << std::hex << "Could not parse " << Label("Child1") << child1;
    return false;
  }
  if (child2 && !(this->*parse2)(child2)) {
    LOG_WARNING << std::hex << "Could not parse " << Label("Child2") << child2;
    return false;
  }
  return true;
}

bool TrackInformation::parseStblVideo(AtomPtr atom) {
  if (FVerboseDebug) LOG_TRACE << std::hex << "Parsing " << Label("Info") << atom;
  return parseUniqueChild(atom, "stsd", &TrackInformation::parseStsdVideo);
}

bool TrackInformation::parseStblSound(AtomPtr atom) {
  if (FVerboseDebug) LOG_TRACE << std::hex << "Parsing " << Label("Info") << atom;
  return parseUniqueChild(atom, "stsd", &TrackInformation::parseStsdSound);
}

bool TrackInformation::parseStblCommon(AtomPtr atom) {
  if (FVerboseDebug) LOG_TRACE << std::hex << "Parsing " << Label("Info") << atom;
  return parseUniqueChild(atom, "stsc", &TrackInformation::parseStsc) &&
         parseEitherChild(atom, "stsz", &TrackInformation::parseStsz, "stz2", &TrackInformation::parseStz2) &&
         parseEitherChild(atom, "stco", &TrackInformation::parseStco, "co64", &TrackInformation::parseCo64);
}

void TrackInformation::walkSampleEntryChildren(std::uint64_t begin, std::uint64_t end, const char* message,
                                               const std::vector<std::uint32_t>& known) {
  std::uint64_t child = begin;
  // A child smaller than its header ends the walk as a size of 0 does: it
  // gives no length to step over, and each step advances by 8 or more.
  while (child <= end && end - child >= 8) {
    const auto header = FView.at<Atom32>(child);
    const std::uint32_t size = header.size32();
    if (size < 8) break;
    if (std::find(known.begin(), known.end(), atomType(header)) == known.end())
      LOG_WARNING << std::hex << message << Label("AtomSampleEntryChild") << header;
    child += size;
  }
}

std::vector<std::uint8_t> TrackInformation::readConfiguration(std::uint64_t begin, std::uint64_t end,
                                                              std::uint32_t type) {
  std::uint64_t child = begin;
  // Each step advances by 8 or more, as in walkSampleEntryChildren.
  while (child <= end && end - child >= 8) {
    const auto header = FView.at<Atom32>(child);
    const std::uint32_t size = header.size32();
    if (size < 8 || size > end - child) break;
    if (atomType(header) == type) {
      const std::uint32_t length = size - 8;
      if (length == 0 || length > VideoSampleDescription::kMaxConfiguration) break;
      const std::uint8_t* bytes = FView.atp<std::uint8_t>(child + 8, length);
      return std::vector<std::uint8_t>(bytes, bytes + length);
    }
    child += size;
  }
  return {};
}

bool TrackInformation::parseStsdVideo(AtomPtr atom) {
  if (FVerboseDebug) LOG_TRACE << std::hex << "Parsing " << Label("Info") << atom;
  const std::uint64_t begin = atom->section().sourceBegin();
  const std::uint64_t atomEnd = atom->section().sourceEnd();
  const std::uint32_t count = FView.at<AtomContentStsd>(begin + 12).be32(0);
  if (count > kMaxSampleDescriptions) {
    LOG_WARNING << std::hex << "Too many entries: " << Label("Info") << atom << kSpace << Label("NumberOfEntries")
                << count;
    return false;
  }
  std::uint64_t position = begin + 16;
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto entry = FView.at<VideoSampleEntry>(position);
    VideoSampleDescription description;
    description.CompressorName = lengthPrefixedString(entry.bytes(50), 32);
    const std::uint32_t format = entry.be32(4);
    if (format == qtType("avc1")) description.Format = EVideoFormat::AVC1;
    else if (format == qtType("jpeg")) description.Format = EVideoFormat::JPEG;
    else if (format == qtType("hvc1")) description.Format = EVideoFormat::HVC1;
    else if (format == qtType("hev1")) description.Format = EVideoFormat::HEV1;
    else if (format == qtType("av01")) description.Format = EVideoFormat::AV01;
    else LOG_WARNING << std::hex << "Unhandled video format " << fourBytes(entry.bytes(4));
    const std::uint64_t entryEnd = std::min(Utils::satAdd(position, entry.be32(0)), atomEnd);
    walkSampleEntryChildren(position + 86, entryEnd, "Unhandled video sample entry child atom ",
                            {qtType("colr"), qtType("avcC"), qtType("hvcC"), qtType("av1C")});
    if (description.Format == EVideoFormat::HVC1 || description.Format == EVideoFormat::HEV1)
      description.Configuration = readConfiguration(position + 86, entryEnd, qtType("hvcC"));
    else if (description.Format == EVideoFormat::AV01)
      description.Configuration = readConfiguration(position + 86, entryEnd, qtType("av1C"));
    FVideoSampleDescriptions[i + 1] = description;
    position = Utils::satAdd(position, entry.be32(0));
  }
  return true;
}

bool TrackInformation::parseStsdSound(AtomPtr atom) {
  if (FVerboseDebug) LOG_TRACE << std::hex << "Parsing " << Label("Info") << atom;
  const std::uint64_t begin = atom->section().sourceBegin();
  const std::uint64_t atomEnd = atom->section().sourceEnd();
  const std::uint32_t count = FView.at<AtomContentStsd>(begin + 12).be32(0);
  if (count > kMaxSampleDescriptions) {
    LOG_WARNING << std::hex << "Too many entries: " << Label("Info") << atom << kSpace << Label("NumberOfEntries")
                << count;
    return false;
  }
  std::uint64_t position = begin + 16;
  for (std::uint32_t i = 0; i < count; ++i) {
    // A version 0 entry (36 bytes) is read as 52 bytes too.
    const auto entry = FView.at<AudioSampleEntryV1>(position);
    AudioSampleDescription description;
    description.ChannelCount = entry.be16(24);
    description.SampleSize = entry.be16(26);
    description.SampleRate = entry.be32(32);
    const std::uint32_t format = entry.be32(4);
    if (format == qtType("mp4a")) description.Format = EAudioFormat::MP4A;
    else if (format == qtType("twos")) description.Format = EAudioFormat::TWOS;
    else if (format == qtType("sowt")) description.Format = EAudioFormat::SOWT;
    else LOG_WARNING << std::hex << "Unhandled audio format " << fourBytes(entry.bytes(4));
    const std::uint16_t version = entry.be16(16);
    if (version == 1) {
      const std::uint64_t entryEnd = std::min(Utils::satAdd(position, entry.be32(0)), atomEnd);
      walkSampleEntryChildren(position + 52, entryEnd, "Unhandled audio sample entry child atom ", {});
    } else if (version >= 2) {
      LOG_WARNING << std::hex << "Audio sample entry version " << version << " not supported";
    }
    FAudioSampleDescriptions[i + 1] = description;
    position = Utils::satAdd(position, entry.be32(0));
  }
  return true;
}

bool TrackInformation::parseStsc(AtomPtr atom) {
  if (FVerboseDebug) LOG_TRACE << std::hex << "Parsing " << Label("Info") << atom;
  std::vector<FileInf::SampleToChunkRun> runs;
  if (!tableRead(atom, FileInf::readSampleToChunk(FView, tableContent(*atom), tableLength(*atom),
                                                  kMaxSampleToChunkEntries, runs)))
    return false;
  for (const FileInf::SampleToChunkRun& run : runs) {
    if (FSampleChunkMap.count(run.firstChunk) != 0) {
      LOG_WARNING << std::hex << "Corrupted sample to chunk data, " << Label("FirstChunk") << run.firstChunk
                  << " already seen";
      return false;
    }
    FSampleChunkMap[run.firstChunk] = SampleChunkMapEntry{run.samplesPerChunk, run.descriptionIndex};
  }
  return true;
}

bool TrackInformation::parseStsz(AtomPtr atom) {
  if (FVerboseDebug) LOG_TRACE << std::hex << "Parsing " << Label("Info") << atom;
  FileInf::SampleSizeTable sizes;
  if (!tableRead(atom, FileInf::readSampleSizes(FView, tableContent(*atom), tableLength(*atom), kMaxTableEntries,
                                                sizes)))
    return false;
  if (sizes.fixedSize != 0) FSampleSizes.assign(sizes.fixedSize, sizes.count);
  else FSampleSizes.assign(std::move(sizes.sizes));
  return true;
}

bool TrackInformation::parseStz2(AtomPtr) {
  LOG_ERROR << "Unsupported stz2";
  return false;
}

bool TrackInformation::parseStco(AtomPtr atom) { return parseChunkOffsets(atom, 4); }

bool TrackInformation::parseCo64(AtomPtr atom) { return parseChunkOffsets(atom, 8); }

bool TrackInformation::parseChunkOffsets(const AtomPtr& atom, std::uint32_t entryBytes) {
  if (FVerboseDebug) LOG_TRACE << std::hex << "Parsing " << Label("Info") << atom;
  return tableRead(atom, FileInf::readChunkOffsets(FView, tableContent(*atom), tableLength(*atom), entryBytes == 8,
                                                   kMaxTableEntries, FChunkOffsets));
}

}  // namespace ContentRecognition::QuickTime

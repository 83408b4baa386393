#include "Defragmenter/QuickTime/Impl/TrackInformation.h"

#include "BlockIO/DataView.h"
#include "Defragmenter/QuickTime/Impl/AtomInformation.h"
#include "Defragmenter/QuickTime/Impl/AtomTypes.h"
#include "Defragmenter/QuickTime/Impl/TrackContentRecords.h"
#include "Foundation/Log.h"

namespace ContentRecognition::QuickTime {

namespace {

using Label = Log::ObjectLogLineLabel;

std::string fourCharacterCode(const std::uint8_t* bytes) { return std::string(reinterpret_cast<const char*>(bytes), 4); }

// Unset values are logged by their name without "F" as "Invalid".
template <typename T>
void logUnlessUnset(Log::ObjectLogger& logger, const char* name, T value, T unset) {
  if (value == unset) Log::logField(logger, name + 1, "Invalid");
  else Log::logField(logger, name, value);
}

}  // namespace

TrackInformation::TrackInformation(Utils::DataView& view, bool verboseDebug)
    : FView(view), FVerboseDebug(verboseDebug) {}

void TrackInformation::clear() {
  FTrackId = FInvalid32;
  FTrackDuration = FInvalid64;
  FWidth = FInvalid32;
  FHeight = FInvalid32;
  FMediaDuration = FInvalid64;
  FTimeScale = FInvalid32;
  FComponentType.clear();
  FComponentSubType.clear();
  FTrackHandler = EMediaTrackHandler::UNKNOWN;
  FVideoSampleDescriptions.clear();
  FAudioSampleDescriptions.clear();
  FSampleChunkMap.clear();
  FSampleSizes.clear();
  FChunkOffsets.clear();
}

bool TrackInformation::initFromTrakAtom(const AtomPtr& trak) {
  clear();
  try {
    const auto tkhd = trak->findUniqueAtomOfType(qtType("tkhd"));
    if (!tkhd) {
      LOG_WARNING << std::hex << "Missing tkhd in " << Label("Info") << trak;
    } else if (!parseTkhd(tkhd)) {
      LOG_WARNING << std::hex << "Could not parse " << Label("ChildAtom") << tkhd;
    } else if (const auto mdia = trak->findUniqueAtomOfType(qtType("mdia")); !mdia) {
      LOG_WARNING << std::hex << "Missing mdia in " << Label("Info") << trak;
    } else if (!parseMdia(mdia)) {
      LOG_WARNING << std::hex << "Could not parse " << Label("ChildAtom") << mdia;
    } else {
      return true;
    }
  } catch (const Utils::DataAccessError&) {
    LOG_WARNING << std::hex << "Exception parsing " << Label("Info") << trak;
    return false;
  }
  clear();
  return false;
}

bool TrackInformation::parseTkhd(AtomPtr atom) {
  if (FVerboseDebug) LOG_TRACE << std::hex << "Parsing " << Label("Info") << atom;
  const std::uint64_t begin = atom->section().sourceBegin();
  const auto header = FView.at<AtomFullBox32>(begin);
  if (header.version() == 0) {
    const auto content = FView.at<AtomContentTkhdV0>(begin + 12);
    if (FVerboseDebug) LOG_TRACE << std::hex << "tkhd v0";
    FTrackId = content.be32(8);
    FTrackDuration = content.be32(16);
    FWidth = content.be32(72);
    FHeight = content.be32(76);
  } else if (header.version() == 1) {
    const auto content = FView.at<AtomContentTkhdV1>(begin + 12);
    if (FVerboseDebug) LOG_TRACE << std::hex << "tkhd v1";
    FTrackId = content.be32(16);
    FTrackDuration = content.be64(24);
    FWidth = content.be32(84);
    FHeight = content.be32(88);
  } else {
    LOG_WARNING << std::hex << "Unsupport tkhd version: " << Label("atom") << header;
    return false;
  }
  return true;
}

bool TrackInformation::parseMdia(AtomPtr atom) {
  if (FVerboseDebug) LOG_TRACE << std::hex << "Parsing " << Label("Info") << atom;
  const struct {
    const char* FType;
    const char* FMissing;
    bool (TrackInformation::*FParse)(AtomPtr);
  } steps[] = {{"mdhd", "Missing mdhd in ", &TrackInformation::parseMdhd},
               {"hdlr", "Missing hdlr in ", &TrackInformation::parseHdlr},
               {"minf", "Missing minf in ", &TrackInformation::parseMinf}};
  for (const auto& step : steps) {
    const auto child = atom->findUniqueAtomOfType(readFourCC(reinterpret_cast<const std::uint8_t*>(step.FType)));
    if (!child) {
      LOG_WARNING << std::hex << step.FMissing << Label("Info") << atom;
      return false;
    }
    if (!(this->*step.FParse)(child)) {
      LOG_WARNING << std::hex << "Could not parse " << Label("ChildAtom") << child;
      return false;
    }
  }
  return true;
}

bool TrackInformation::parseMdhd(AtomPtr atom) {
  if (FVerboseDebug) LOG_TRACE << std::hex << "Parsing " << Label("Info") << atom;
  const std::uint64_t begin = atom->section().sourceBegin();
  const auto header = FView.at<AtomFullBox32>(begin);
  if (header.version() == 0) {
    const auto content = FView.at<AtomContentMdhdV0>(begin + 12);
    if (FVerboseDebug) LOG_TRACE << std::hex << "mdhd v0";
    FTimeScale = content.be32(8);
    FMediaDuration = content.be32(12);
  } else if (header.version() == 1) {
    const auto content = FView.at<AtomContentMdhdV1>(begin + 12);
    if (FVerboseDebug) LOG_TRACE << std::hex << "mdhd v1";
    FTimeScale = content.be32(16);
    FMediaDuration = content.be64(20);
  } else {
    LOG_WARNING << std::hex << "Unsupport mdhd version: " << Label("atom") << header;
    return false;
  }
  return true;
}

bool TrackInformation::parseHdlr(AtomPtr atom) {
  if (FVerboseDebug) LOG_TRACE << std::hex << "Parsing " << Label("Info") << atom;
  const auto content = FView.at<AtomContentHdlr>(atom->section().sourceBegin() + 12);
  FComponentType = fourCharacterCode(content.bytes(0));
  FComponentSubType = fourCharacterCode(content.bytes(4));
  return true;
}

bool TrackInformation::parseMinf(AtomPtr atom) {
  if (FVerboseDebug) LOG_TRACE << std::hex << "Parsing " << Label("Info") << atom;
  // The first media header present decides, in this order.
  const std::pair<std::uint32_t, EMediaTrackHandler> handlers[] = {
      {qtType("vmhd"), EMediaTrackHandler::Video},   {qtType("smhd"), EMediaTrackHandler::Sound},
      {qtType("hmhd"), EMediaTrackHandler::Hint},    {qtType("gmhd"), EMediaTrackHandler::Generic},
      {qtType("nmhd"), EMediaTrackHandler::Null}};
  FTrackHandler = EMediaTrackHandler::UNKNOWN;
  for (const auto& [type, handler] : handlers) {
    if (atom->containsAtomOfType(type)) {
      FTrackHandler = handler;
      break;
    }
  }
  if (FTrackHandler == EMediaTrackHandler::UNKNOWN) {
    LOG_WARNING << std::hex << "No known media handler in " << Label("Info") << atom;
    return false;
  }
  const auto stbl = atom->findUniqueAtomOfType(qtType("stbl"));
  if (!stbl) {
    LOG_WARNING << std::hex << "No sample table in " << Label("Info") << atom;
    return false;
  }
  if ((FTrackHandler == EMediaTrackHandler::Video && !parseStblVideo(stbl)) ||
      (FTrackHandler == EMediaTrackHandler::Sound && !parseStblSound(stbl)) || !parseStblCommon(stbl)) {
    LOG_WARNING << std::hex << "Could not parse " << Label("Child") << stbl;
    return false;
  }
  return true;
}

void TrackInformation::log(Log::ObjectLogger& logger) const {
  logUnlessUnset(logger, "FTrackId", FTrackId, FInvalid32);
  logUnlessUnset(logger, "FTrackDuration", FTrackDuration, FInvalid64);
  logUnlessUnset(logger, "FWidth", FWidth, FInvalid32);
  logUnlessUnset(logger, "FHeight", FHeight, FInvalid32);
  logUnlessUnset(logger, "FMediaDuration", FMediaDuration, FInvalid64);
  logUnlessUnset(logger, "FTimeScale", FTimeScale, FInvalid32);
  Log::logField(logger, "FComponentType", FComponentType);
  Log::logField(logger, "FComponentSubType", FComponentSubType);
  Log::logField(logger, "FTrackHandler", FTrackHandler);
  Log::logField(logger, "FVideoSampleDescriptions", FVideoSampleDescriptions);
  Log::logField(logger, "FAudioSampleDescriptions", FAudioSampleDescriptions);
  Log::logField(logger, "FSampleChunkMap", FSampleChunkMap);
  Log::logField(logger, "FSampleSizes", FSampleSizes);
  Log::logField(logger, "FChunkOffsets", FChunkOffsets);
}

}  // namespace ContentRecognition::QuickTime

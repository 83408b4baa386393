#include "FileInfo/Video/RIFFParser.h"

#include "FileInfo/Pictures/ICOParser.h"
#include "FileInfo/Video/RIFFRecords.h"
#include "Foundation/Log.h"

#include <algorithm>

namespace FileInf {

namespace {

struct RiffFormType {
  const char* form;
  EFileType type;
};

// Tested in this order; "CDR" forms are matched on their first three characters.
constexpr RiffFormType kForms[] = {{"AVI ", ftAVI}, {"WAVE", ftWAV}, {"RMID", ftRMI}, {"CDR", ftCDR},
                               {"ACON", ftANI}, {"WEBP", ftWEBP}, {"DLS ", ftDLS}, {"QLCM", ftQCP}};

EFileType typeOfForm(const std::string& form) {
  for (const RiffFormType& f : kForms) {
    const std::string name = f.form;
    if (form.compare(0, name.size(), name) == 0) return f.type;
  }
  return ftRIFF;
}

}  // namespace

RIFFParser::~RIFFParser() = default;

void RIFFParser::reset() {
  FWidth = 0;
  FHeight = 0;
  FAudioBitRate = 0;
  FBitRate = 0;
  FAudioChannels = 0;
  FAudioFrequency = 0;
  FFps = 0.0f;
}

ParseResult RIFFParser::doParse() {
  const RIFFHeader header = RIFFHeader::read(*this, 0);
  if (header.identifier != chunkID("RIFF")) return ParseResult::NotMine;
  setFileSize(std::uint64_t{header.length} + 8);
  setFileType(typeOfForm(header.form));
  if (fileType() == ftRIFF || !wantMetaInfo()) return ParseResult::Parsed;

  FDepth = 0;
  return parseChunks(RIFFHeader::size, fileSize()) ? ParseResult::Partial : ParseResult::Parsed;
}

bool RIFFParser::parseChunks(std::uint64_t begin, std::uint64_t end) {
  bool endedEarly = false;
  std::uint64_t position = begin;
  while (position <= end && end - position >= RIFFChunk::size) {
    RIFFChunk chunk;
    try {
      chunk = RIFFChunk::read(*this, position);
    } catch (const Utils::DataAccessError&) {
      return true;
    }
    if (chunk.length == 0) return true;

    const std::uint64_t chunkEnd = position + RIFFChunk::size + chunk.length;
    if (chunk.identifier == chunkID("LIST")) {
      if (parseLIST(position)) endedEarly = true;
    } else {
      LOG_DEBUG << std::hex << std::string(static_cast<std::size_t>(FDepth), ' ') << "Parsing '" << chunk.name
                << "' at " << position << " ends " << chunkEnd;
      switch (chunk.identifier) {
        case chunkID("fmt "): parseWaveFormat(position); break;
        case chunkID("strf"): parseStreamFormat(position); break;
        case chunkID("avih"): parseMainHeader(position); break;
        case chunkID("strh"): parseStreamHeader(position); break;
        case chunkID("icon"): parseIcon(position, chunk.length); break;
        default: break;  // "strd" and every other chunk: nothing to read
      }
    }
    // Chunks start at even offsets: one pad byte follows an odd size.
    position = chunkEnd + (chunkEnd & 1);
  }
  return endedEarly;
}

bool RIFFParser::parseLIST(std::uint64_t position) {
  const std::uint8_t* head = atp<std::uint8_t>(position, RIFFHeader::size);
  const RIFFChunk chunk = RIFFChunk::read(*this, position);
  const std::string listType(reinterpret_cast<const char*>(head + 8), 4);
  const bool skipped = listType == "movi" || listType == "cmpr";
  const std::uint64_t end = position + RIFFChunk::size + chunk.length;
  LOG_DEBUG << std::hex << std::string(static_cast<std::size_t>(FDepth), ' ') << (skipped ? "Skipping" : "Parsing")
            << " LIST '" << listType << "' at " << position << " ends " << end;
  if (skipped) return false;
  // Each level costs a frame of the walk's recursion: a hostile file nesting
  // LISTs thousands deep ends here, as a walk that ended early.
  if (FDepth / 2 >= maxListDepth) return true;

  FDepth += 2;
  const bool endedEarly = parseChunks(position + RIFFHeader::size, end);
  FDepth -= 2;
  return endedEarly;
}

void RIFFParser::parseMainHeader(std::uint64_t position) {
  if (fileType() != ftAVI) return;
  const RIFFChunkAVIH avih = RIFFChunkAVIH::read(*this, position);
  if (avih.microSecPerFrame != 0) FFps = static_cast<float>(1000000.0 / avih.microSecPerFrame);
  FBitRate = avih.maxBytesPerSec * 8u;  // wraps in 32 bits
  FWidth = avih.width;
  FHeight = avih.height;
}

void RIFFParser::parseStreamHeader(std::uint64_t position) {
  const RIFFChunkSTRH strh = RIFFChunkSTRH::read(*this, position);
  FStreamType = strh.streamType;
  if (FStreamType == "auds" && strh.scale != 0) FAudioFrequency = strh.rate / strh.scale;
}

void RIFFParser::parseStreamFormat(std::uint64_t position) {
  if (FStreamType != "auds") return;
  switch (RIFFWaveFormat::readTag(*this, position)) {
    case RIFFWaveFormat::tagPCM: parseWaveFormat(position); break;
    case RIFFWaveFormat::tagMPEG:
      // The head bit rate: what the encoder states for the whole stream.
      FAudioBitRate = RIFFWaveFormat::readMPEGHeadBitRate(*this, position);
      takeMPEGSampleRate(position);
      break;
    case RIFFWaveFormat::tagMP3:
      atp<std::uint8_t>(position, RIFFWaveFormat::mp3Size);
      takeMPEGSampleRate(position);
      break;
    default: break;  // 0xFFFE (extensible) and the rest: nothing
  }
}

// An MPEG audio stream header counts frames: its rate over its scale is the
// frame rate (44100 / 1152 = 38), not the sample rate, which the wave format
// states.
void RIFFParser::takeMPEGSampleRate(std::uint64_t position) {
  const std::uint32_t samplesPerSec = RIFFWaveFormat::readSamplesPerSec(*this, position);
  if (samplesPerSec != 0) FAudioFrequency = samplesPerSec;
}

void RIFFParser::parseWaveFormat(std::uint64_t position) {
  const RIFFWaveFormat format = RIFFWaveFormat::readPCM(*this, position);
  FAudioChannels = format.channels;
  FAudioBitRate = format.avgBytesPerSec * 8u;  // wraps in 32 bits
}

void RIFFParser::parseIcon(std::uint64_t position, std::uint32_t length) {
  const std::uint64_t begin = position + RIFFChunk::size;
  ICOParser icon(*this, begin, begin + length);
  if (icon.parse(flagMetaInfo | flagFileType | flagFileSize) != ParseResult::Parsed) return;
  FWidth = std::max(FWidth, icon.width());
  FHeight = std::max(FHeight, icon.height());
}

}  // namespace FileInf

#include "FileInfo/Video/RIFFRecords.h"

#include "Foundation/ByteOrder.h"

namespace FileInf {

namespace {

std::string fourChars(const std::uint8_t* b) { return std::string(reinterpret_cast<const char*>(b), 4); }

}  // namespace

RIFFHeader RIFFHeader::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  RIFFHeader h;
  h.identifier = Utils::loadLE32(b);
  h.length = Utils::loadLE32(b + 4);
  h.form = fourChars(b + 8);
  return h;
}

RIFFChunk RIFFChunk::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  RIFFChunk c;
  c.identifier = Utils::loadLE32(b);
  c.name = fourChars(b);
  c.length = Utils::loadLE32(b + 4);
  return c;
}

RIFFChunkAVIH RIFFChunkAVIH::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  RIFFChunkAVIH r;
  r.microSecPerFrame = Utils::loadLE32(b + 8);
  r.maxBytesPerSec = Utils::loadLE32(b + 12);
  r.width = Utils::loadLE32(b + 40);
  r.height = Utils::loadLE32(b + 44);
  return r;
}

RIFFChunkSTRH RIFFChunkSTRH::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  RIFFChunkSTRH r;
  r.streamType = fourChars(b + 8);
  r.scale = Utils::loadLE32(b + 28);
  r.rate = Utils::loadLE32(b + 32);
  return r;
}

std::uint16_t RIFFWaveFormat::readTag(Utils::DataView& view, std::uint64_t offset) {
  return Utils::loadLE16(view.atp<std::uint8_t>(offset, tagSize) + 8);
}

std::uint32_t RIFFWaveFormat::readSamplesPerSec(Utils::DataView& view, std::uint64_t offset) {
  return Utils::loadLE32(view.atp<std::uint8_t>(offset, 16) + 12);
}

RIFFWaveFormat RIFFWaveFormat::readPCM(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, pcmSize);
  RIFFWaveFormat f;
  f.channels = Utils::loadLE16(b + 10);
  f.avgBytesPerSec = Utils::loadLE32(b + 16);
  return f;
}

std::uint32_t RIFFWaveFormat::readMPEGHeadBitRate(Utils::DataView& view, std::uint64_t offset) {
  return Utils::loadLE32(view.atp<std::uint8_t>(offset, mpeg1Size) + 28);
}

}  // namespace FileInf

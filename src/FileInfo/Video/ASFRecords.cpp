#include "FileInfo/Video/ASFRecords.h"

#include "BlockIO/DataView.h"
#include "Foundation/ByteOrder.h"

namespace FileInf {

namespace {

std::uint64_t loadLE64(const std::uint8_t* b) {
  return std::uint64_t{Utils::loadLE32(b)} | std::uint64_t{Utils::loadLE32(b + 4)} << 32;
}

constexpr std::uint32_t streamNumberMask = 0x7F;

}  // namespace

ASFHeader ASFHeader::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  ASFHeader h;
  h.guid = ASFGUID::fromBytes(b);
  h.objectSize = loadLE64(b + 16);
  return h;
}

ASFObject_Header ASFObject_Header::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  ASFObject_Header h;
  h.guid = ASFGUID::fromBytes(b);
  h.objectSize = loadLE64(b + 16);
  return h;
}

ASFObject_File_Properties ASFObject_File_Properties::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  ASFObject_File_Properties p;
  p.creationDate = loadLE64(b + 48);
  p.playDuration = loadLE64(b + 64);
  p.preroll = loadLE64(b + 80);
  p.maximumBitrate = Utils::loadLE32(b + 100);
  return p;
}

ASFObject_Stream_Properties ASFObject_Stream_Properties::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  ASFObject_Stream_Properties p;
  p.streamType = ASFGUID::fromBytes(b + 24);
  p.streamNumber = Utils::loadLE16(b + 72) & streamNumberMask;
  return p;
}

ASFMediaType_Video ASFMediaType_Video::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  ASFMediaType_Video v;
  v.width = Utils::loadLE32(b + 15);
  v.height = Utils::loadLE32(b + 19);
  v.bitsPerPixel = Utils::loadLE16(b + 25);
  v.horizontalPPM = Utils::loadLE32(b + 35);
  v.verticalPPM = Utils::loadLE32(b + 39);
  return v;
}

ASFMediaType_Audio ASFMediaType_Audio::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  ASFMediaType_Audio a;
  a.channels = Utils::loadLE16(b + 2);
  a.averageBytesPerSecond = Utils::loadLE32(b + 8);
  return a;
}

ASFObject_Content_Description ASFObject_Content_Description::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  ASFObject_Content_Description d;
  d.titleLength = Utils::loadLE16(b + 24);
  d.authorLength = Utils::loadLE16(b + 26);
  d.copyrightLength = Utils::loadLE16(b + 28);
  d.descriptionLength = Utils::loadLE16(b + 30);
  return d;
}

ASFObject_Stream_BitRate_Properties ASFObject_Stream_BitRate_Properties::read(Utils::DataView& view,
                                                                              std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  ASFObject_Stream_BitRate_Properties p;
  p.count = Utils::loadLE16(b + 24);
  return p;
}

ASFObject_Stream_BitRate_Properties_Record ASFObject_Stream_BitRate_Properties_Record::read(Utils::DataView& view,
                                                                                            std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  ASFObject_Stream_BitRate_Properties_Record r;
  r.streamNumber = Utils::loadLE16(b) & streamNumberMask;
  r.averageBitrate = Utils::loadLE32(b + 2);
  return r;
}

}  // namespace FileInf

#include "Defragmenter/CodecUnits.h"

namespace ContentRecognition {

bool readHevcNalHeader(const std::uint8_t* bytes, HevcNalHeader& header) {
  if ((bytes[0] & 0x80) != 0) return false;
  header.Type = static_cast<std::uint8_t>(bytes[0] >> 1 & 0x3F);
  header.Layer = static_cast<std::uint8_t>((bytes[0] & 1u) << 5 | bytes[1] >> 3);
  header.TemporalIdPlus1 = static_cast<std::uint8_t>(bytes[1] & 7u);
  return header.TemporalIdPlus1 != 0;
}

bool readAv1ObuHeader(const std::uint8_t* bytes, std::uint64_t available, std::uint64_t left, Av1ObuHeader& obu) {
  if (available < 1) return false;
  const std::uint8_t head = bytes[0];
  if ((head & 0x80) != 0 || (head & 1) != 0) return false;
  obu.Type = static_cast<std::uint8_t>(head >> 3 & 0x0F);
  if (obu.Type == 0 || (obu.Type > kAv1TileList && obu.Type != kAv1Padding)) return false;
  obu.Sized = (head & 2) != 0;
  std::uint64_t p = 1;
  if ((head & 4) != 0) {
    // The extension's reserved bits.
    if (available < 2 || (bytes[1] & 7) != 0) return false;
    p = 2;
  }
  if (!obu.Sized) {
    if (left < p) return false;
    obu.HeaderLength = p;
    obu.PayloadLength = left - p;
    return true;
  }
  std::uint64_t value = 0;
  for (int i = 0;; ++i) {
    if (i == 8 || p >= available) return false;
    const std::uint8_t byte = bytes[p++];
    value |= std::uint64_t{byte & 0x7Fu} << (7 * i);
    if ((byte & 0x80) == 0) break;
  }
  if (value > 0xFFFFFFFFu || p > left || value > left - p) return false;
  obu.HeaderLength = p;
  obu.PayloadLength = value;
  return true;
}

}  // namespace ContentRecognition

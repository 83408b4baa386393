#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Raw records of JPEG headers as the byte stream copies them, bytes in file
// order. Fields are decoded from the bytes (big-endian), never by casting.
namespace ContentRecognition::Jpeg {

namespace detail {
inline std::uint16_t bigEndian16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}
}  // namespace detail

// The 6 bytes of a frame header after its length field.
struct JpegSOFHeader {
  std::array<std::uint8_t, 6> FBytes;

  std::uint8_t samplePrecision() const { return FBytes[0]; }
  std::uint16_t numberOfLines() const { return detail::bigEndian16(&FBytes[1]); }
  std::uint16_t samplesPerLine() const { return detail::bigEndian16(&FBytes[3]); }
  std::uint8_t componentCount() const { return FBytes[5]; }
};
static_assert(sizeof(JpegSOFHeader) == 6);

// One component entry of a frame header.
struct JpegSOFComponent {
  std::array<std::uint8_t, 3> FBytes;

  std::uint8_t identifier() const { return FBytes[0]; }
  std::uint8_t horizontalSamplingFactor() const { return FBytes[1] >> 4; }
  std::uint8_t verticalSamplingFactor() const { return FBytes[1] & 0x0F; }
  std::uint8_t quantisationTableSelector() const { return FBytes[2]; }
};
static_assert(sizeof(JpegSOFComponent) == 3);

// The head of one Huffman table: class and destination, then the number of
// codes of each length from 1 to 16 bits.
struct JpegDHTTable {
  std::array<std::uint8_t, 17> FBytes;

  std::uint8_t tableClass() const { return FBytes[0] >> 4; }
  std::uint8_t destination() const { return FBytes[0] & 0x0F; }
  // length from 1 to 16.
  std::uint8_t codeCount(std::size_t length) const { return FBytes[length]; }
};
static_assert(sizeof(JpegDHTTable) == 17);

// The component count at the start of a scan header.
struct JpegSOSHeader {
  std::array<std::uint8_t, 1> FBytes;

  std::uint8_t componentCount() const { return FBytes[0]; }
};
static_assert(sizeof(JpegSOSHeader) == 1);

// One component entry of a scan header.
struct JpegSOSComponent {
  std::array<std::uint8_t, 2> FBytes;

  std::uint8_t selector() const { return FBytes[0]; }
  std::uint8_t dcTableId() const { return FBytes[1] >> 4; }
  std::uint8_t acTableId() const { return FBytes[1] & 0x0F; }
};
static_assert(sizeof(JpegSOSComponent) == 2);

// The end of a scan header: spectral selection and successive approximation.
struct JpegSOSFooter {
  std::array<std::uint8_t, 3> FBytes;

  std::uint8_t spectralStart() const { return FBytes[0]; }
  std::uint8_t spectralEnd() const { return FBytes[1]; }
  std::uint8_t successiveApproximation() const { return FBytes[2]; }
};
static_assert(sizeof(JpegSOSFooter) == 3);

}  // namespace ContentRecognition::Jpeg

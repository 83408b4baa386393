#pragma once

#include <cstdint>

namespace ContentRecognition {

// The header-level checks of HEVC NAL units and AV1 OBUs that movie
// reassembly, cut recordings and HEIF pictures share; each keeps its own
// rules above them (which types may stand where, layers, sizes).

// An HEVC NAL unit header (two bytes).
struct HevcNalHeader {
  std::uint8_t Type = 0;
  std::uint8_t Layer = 0;
  std::uint8_t TemporalIdPlus1 = 0;
};

// False when the forbidden bit is set or the temporal id plus 1 is 0: no
// encoder writes those. Reads bytes[0] and bytes[1].
bool readHevcNalHeader(const std::uint8_t* bytes, HevcNalHeader& header);

// The slice types an encoder writes: trailing, leading and random-access
// (BLA, IDR, CRA) pictures.
inline bool isHevcSliceType(unsigned type) { return type <= 9 || (type >= 16 && type <= 21); }

// The OBU types of AV1 (sequence header 1 .. tile list 8, padding 15).
enum : std::uint8_t {
  kAv1SequenceHeader = 1,
  kAv1TemporalDelimiter = 2,
  kAv1FrameHeader = 3,
  kAv1TileGroup = 4,
  kAv1Metadata = 5,
  kAv1Frame = 6,
  kAv1RedundantFrameHeader = 7,
  kAv1TileList = 8,
  kAv1Padding = 15,
};

// Header, extension and the longest size field.
inline constexpr std::uint32_t kAv1MaxObuHeaderBytes = 10;

struct Av1ObuHeader {
  std::uint8_t Type = 0;
  bool Sized = false;               // the header carries a size field
  std::uint64_t HeaderLength = 0;   // header, extension and size field
  std::uint64_t PayloadLength = 0;  // without a size field: the rest of `left`
};

// One OBU's header from `available` bytes at its start, `left` bytes to
// the end of its sample or item. False for a header no encoder writes
// (forbidden or reserved bits, an unknown type), a size field longer than
// 8 bytes or than `available`, or a size past `left`.
bool readAv1ObuHeader(const std::uint8_t* bytes, std::uint64_t available, std::uint64_t left, Av1ObuHeader& obu);

}  // namespace ContentRecognition

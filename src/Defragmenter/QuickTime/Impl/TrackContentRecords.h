#pragma once

#include "Foundation/ByteOrder.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The stored records inside a track's atoms, each copied out of the view
// with one typed read (DataView::at) and decoded big-endian from its bytes.
namespace ContentRecognition::QuickTime {

template <std::size_t N>
struct ContentRecord {
  std::array<std::uint8_t, N> FBytes;

  std::uint16_t be16(std::size_t offset) const {
    return static_cast<std::uint16_t>(FBytes[offset] << 8 | FBytes[offset + 1]);
  }
  std::uint32_t be32(std::size_t offset) const { return Utils::loadBE32(FBytes.data() + offset); }
  std::uint64_t be64(std::size_t offset) const { return std::uint64_t{be32(offset)} << 32 | be32(offset + 4); }
  const std::uint8_t* bytes(std::size_t offset) const { return FBytes.data() + offset; }
};

// After the version and flags of a full atom.
using AtomContentTkhdV0 = ContentRecord<80>;  // id 8, duration 16 (32 bits), width 72, height 76
using AtomContentTkhdV1 = ContentRecord<92>;  // id 16, duration 24 (64 bits), width 84, height 88
using AtomContentMdhdV0 = ContentRecord<16>;  // time scale 8, duration 12 (32 bits)
using AtomContentMdhdV1 = ContentRecord<28>;  // time scale 16, duration 20 (64 bits)
using AtomContentHdlr = ContentRecord<20>;    // component type 0, subtype 4
using AtomContentStsd = ContentRecord<4>;     // entry count
// Sample entries of a sample description atom, from their size field.
using VideoSampleEntry = ContentRecord<86>;    // size 0, format 4, compressor name 50 (32 bytes)
using AudioSampleEntryV1 = ContentRecord<52>;  // size 0, format 4, version 16, channels 24, sample size 26, rate 32

}  // namespace ContentRecognition::QuickTime

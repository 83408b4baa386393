#pragma once

#include <cstdint>

namespace FileInf {

// The fixed 7-byte part of an ADTS frame header, decoded from the bytes as
// they lie in the file. Inline and allocation-free: content recognizers test
// a header at every 0xFF byte of a disk.
struct AACFrameHeader {
  static constexpr std::uint32_t size = 7;
  std::uint8_t bytes[size] = {};

  static AACFrameHeader from(const std::uint8_t* b) { return {{b[0], b[1], b[2], b[3], b[4], b[5], b[6]}}; }

  unsigned sync() const { return (unsigned{bytes[0]} << 4) | (bytes[1] >> 4); }
  unsigned layer() const { return (bytes[1] >> 1) & 3; }
  unsigned profile() const { return bytes[2] >> 6; }
  unsigned samplingFrequencyIndex() const { return (bytes[2] >> 2) & 0x0F; }
  unsigned channelConfiguration() const { return ((bytes[2] & 1u) << 2) | (bytes[3] >> 6); }
  // Header included.
  unsigned frameLength() const { return ((bytes[3] & 3u) << 11) | (unsigned{bytes[4]} << 3) | (bytes[5] >> 5); }

  // What a header must be on its own, before any comparison with the frame before it.
  bool isPlausible() const {
    return sync() == 0xFFF && layer() == 0 && samplingFrequencyIndex() < 13 && channelConfiguration() < 8 &&
           frameLength() >= 1;
  }
  // The fields that stay the same along one stream.
  bool sameStreamAs(const AACFrameHeader& other) const {
    return samplingFrequencyIndex() == other.samplingFrequencyIndex() &&
           channelConfiguration() == other.channelConfiguration() && profile() == other.profile();
  }
};

}  // namespace FileInf

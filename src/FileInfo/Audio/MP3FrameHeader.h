#pragma once

#include <cstdint>

namespace FileInf {

// The 4-byte header of an MPEG audio frame (MPEG-1, MPEG-2 and MPEG 2.5,
// Layers I to III), decoded from the bytes as they lie in the file. Everything
// is inline and allocation-free: content recognizers test a header at every
// 0xFF byte of a disk.
struct MP3FrameHeader {
  static constexpr std::uint32_t size = 4;
  std::uint8_t bytes[size] = {};

  static MP3FrameHeader from(const std::uint8_t* b) { return {{b[0], b[1], b[2], b[3]}}; }

  unsigned sync2() const { return bytes[1] >> 5; }
  // 0 MPEG 2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1.
  unsigned audioVersion() const { return (bytes[1] >> 3) & 3; }
  // 0 reserved, 1 Layer III, 2 Layer II, 3 Layer I.
  unsigned layer() const { return (bytes[1] >> 1) & 3; }
  unsigned bitrate() const { return bytes[2] >> 4; }  // the table index
  unsigned sampling() const { return (bytes[2] >> 2) & 3; }  // the table index
  unsigned padding() const { return (bytes[2] >> 1) & 1; }
  unsigned channelMode() const { return bytes[3] >> 6; }  // 3 = single channel
  unsigned emphasis() const { return bytes[3] & 3; }

  // Bits per second; 0 for the free format, index 15 and reserved codes.
  std::uint32_t bitRate() const { return bitRateKbps[audioVersion()][layer()][bitrate()] * 1000u; }
  // Hz; 0 for index 3 and the reserved version.
  std::uint32_t samplingRate() const { return samplingRates[audioVersion()][sampling()]; }

  // What a header must be on its own, before any comparison with the frame
  // before it: sync, no reserved version, layer or emphasis, a tabled bit
  // rate and sampling rate.
  bool isPlausible() const {
    return bytes[0] == 0xFF && sync2() == 7 && audioVersion() != 1 && layer() != 0 && emphasis() != 2 &&
           bitrate() != 0 && bitrate() != 15 && sampling() != 3 && samplingRate() != 0 && bitRate() != 0;
  }

  // Distance to the next header in bytes, for a plausible header. Layer III
  // frames of MPEG-2 and MPEG 2.5 hold half the samples of MPEG-1 ones (576),
  // hence 72 rather than 144.
  std::uint32_t frameLength() const {
    const std::uint32_t rate = samplingRate();
    if (layer() == 3) return (12u * bitRate() / rate + padding()) * 4u;
    const std::uint32_t factor = (layer() == 1 && audioVersion() != 3) ? 72u : 144u;
    return factor * bitRate() / rate + padding();
  }

  static constexpr std::uint32_t samplingRates[4][4] = {
      {11025, 12000, 8000, 0}, {0, 0, 0, 0}, {22050, 24000, 16000, 0}, {44100, 48000, 32000, 0}};

  // kbit/s by version code, layer code and index.
  static constexpr std::uint16_t bitRateKbps[4][4][16] = {
      // MPEG 2.5
      {{0},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
       {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0}},
      // reserved
      {{0}, {0}, {0}, {0}},
      // MPEG-2
      {{0},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
       {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0}},
      // MPEG-1
      {{0},
       {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
       {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
       {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0}},
  };
};

}  // namespace FileInf

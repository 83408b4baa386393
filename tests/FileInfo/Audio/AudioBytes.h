#pragma once

// Byte builders for the audio parser tests: frame headers field by field,
// streams of frames, ID3 tags, and the ffprobe facts of the audio fixtures.

#include "TestKit/ByteConcat.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace AudioBytes {

using Bytes = std::vector<std::uint8_t>;

Bytes text(const std::string& s);
Bytes zeros(std::size_t n);

// An MPEG audio header: version code (0 MPEG 2.5, 2 MPEG-2, 3 MPEG-1), layer
// code (1 III, 2 II, 3 I), bit-rate index, sampling index, padding bit,
// channel mode; protection bit 1 (no CRC) unless `crc`.
struct Mp3Header {
  unsigned version = 3;
  unsigned layer = 1;
  unsigned bitrate = 9;  // 128 kbit/s for MPEG-1 Layer III
  unsigned sampling = 0;
  unsigned padding = 0;
  unsigned channelMode = 0;
  bool crc = false;
  unsigned emphasis = 0;
  unsigned modeExtension = 0;
  Bytes bytes() const;
};

// `count` frames of `length` bytes, each the header then zeros.
Bytes frames(const Mp3Header& header, std::size_t count, std::size_t length);

// An ADTS header with the given frame length (header included).
struct AdtsHeader {
  unsigned profile = 1;
  unsigned samplingIndex = 4;  // 44.1 kHz
  unsigned channels = 2;
  unsigned layer = 0;
  Bytes bytes(unsigned frameLength) const;
};
Bytes adtsFrames(const AdtsHeader& header, std::size_t count, unsigned frameLength);

// An AC-3 sync frame of `length` bytes with the given code bytes.
Bytes ac3Frame(unsigned fscod, unsigned frmsizecod, unsigned bsid, std::size_t length);

// ID3 version 2 pieces. `frame` of versions 2.3/2.4 writes the size plain or
// synchsafe; `frame22` a 3-character frame.
std::uint32_t synchsafe(std::uint32_t value);
Bytes id3v2(unsigned major, unsigned revision, unsigned flags, const Bytes& body, bool synchsafeSize = true);
Bytes frame(const std::string& id, const Bytes& data, bool synchsafeSize);
Bytes frame22(const std::string& id, const Bytes& data);
// A 128-byte version 1 tag.
Bytes id3v1(const std::string& title, const std::string& artist, const std::string& album, std::uint8_t genre);

// A table of tests/fixtures/audio (expected.tsv by default): file name ->
// column -> value.
using Facts = std::map<std::string, std::map<std::string, std::string>>;
Facts ffprobeFacts(const std::string& table = "expected.tsv");
std::vector<std::uint8_t> fixture(const std::string& name);

}  // namespace AudioBytes

#pragma once

// Helpers of the JPEG reassembly tests: byte streams over in-memory bytes and
// a look at the lines logged.

#include "Defragmenter/Jpeg/Impl/JpegByteStream.h"
#include "Defragmenter/Jpeg/Impl/JpegMarkers.h"
#include "TestKit/LogCapture.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace JpegTest {

using Bytes = std::vector<std::uint8_t>;

// `count` pseudo-random bytes without 0xFF, so that every position is a data token.
inline Bytes plainBytes(std::size_t count, std::uint32_t seed = 1) {
  std::mt19937 random(seed);
  Bytes out(count);
  for (auto& b : out) b = static_cast<std::uint8_t>(random() % 0xFF);
  return out;
}

// FF code, the length field (payload + 2, big-endian) and the payload.
inline Bytes segmentBytes(std::uint8_t code, const Bytes& payload) {
  const std::size_t length = payload.size() + 2;
  Bytes out{0xFF, code, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// The number of logged lines that contain text.
inline std::size_t countLines(const TestKit::LogCapture& capture, const std::string& text) {
  const auto messages = capture.messages();
  return static_cast<std::size_t>(std::count_if(messages.begin(), messages.end(), [&](const std::string& m) {
    return m.find(text) != std::string::npos;
  }));
}

// One marker segment found by walkSegments: where its marker begins and its
// length field (0 for SOI and EOI).
struct SegmentAt {
  std::uint8_t FMarker;
  std::uint64_t FBegin;
  std::uint16_t FLength;
};

// The marker segments of a JPEG in file order, walked as the assembler walks
// them: a segment's length field leads to the next marker, and the
// entropy-coded data after a scan header runs to the next marker that is no
// restart marker. Stops after EOI or at anything that is not a marker.
inline std::vector<SegmentAt> walkSegments(ContentRecognition::Jpeg::JpegByteStream& stream) {
  using namespace ContentRecognition::Jpeg;
  std::vector<SegmentAt> out;
  while (true) {
    const std::uint64_t begin = stream.position();
    const std::uint16_t token = stream.skipMarkerOrData();
    if (token < 0xFF00 || token == JpegByteStream::kNoToken) break;
    const auto marker = static_cast<std::uint8_t>(token);
    if (isSoiOrEoi(marker)) {
      out.push_back({marker, begin, 0});
      if (marker == 0xD9) break;
      continue;
    }
    if (!hasSegmentLength(marker) && !isSosMarker(marker)) break;
    std::uint8_t length[2];
    if (!stream.consumeRawBytes(length, 2)) break;
    const auto value = static_cast<std::uint16_t>(length[0] << 8 | length[1]);
    out.push_back({marker, begin, value});
    stream.setPosition(begin + 2 + value);
    if (!isSosMarker(marker)) continue;
    while (true) {
      const std::uint16_t next = stream.getMarkerOrData();
      if (next == JpegByteStream::kNoToken) return out;
      if (next >= 0xFF00 && !isRstMarker(static_cast<std::uint8_t>(next))) break;
      stream.skipMarkerOrData();
    }
  }
  return out;
}

}  // namespace JpegTest

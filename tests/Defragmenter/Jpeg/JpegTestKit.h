#pragma once

// Helpers of the JPEG reassembly tests: byte streams over in-memory bytes and
// a look at the lines logged.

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

// The number of logged lines that contain text.
inline std::size_t countLines(const TestKit::LogCapture& capture, const std::string& text) {
  const auto messages = capture.messages();
  return static_cast<std::size_t>(std::count_if(messages.begin(), messages.end(), [&](const std::string& m) {
    return m.find(text) != std::string::npos;
  }));
}

}  // namespace JpegTest

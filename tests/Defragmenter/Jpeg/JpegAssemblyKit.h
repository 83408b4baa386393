#pragma once

// Helpers of the assembly tests: real JPEG files, foreign blocks put into
// them, and the bytes a layout rebuilds.

#include "BlockIO/ExtentList.h"
#include "Defragmenter/FileLayout.h"
#include "Defragmenter/Jpeg/JpegTestKit.h"
#include "Foundation/LogLevel.h"
#include "TestKit/Fixtures.h"

#include <cstdint>
#include <string>
#include <vector>

namespace JpegTest {

// Lines below errors are not even formatted while it lives: the dumps of
// whole files in the info lines would cost more than many assemblies.
class QuietLog {
 public:
  QuietLog() : FLevel(Log::globalLevel) { Log::globalLevel = Log::llError + 1; }
  ~QuietLog() { Log::globalLevel = FLevel; }
  QuietLog(const QuietLog&) = delete;
  QuietLog& operator=(const QuietLog&) = delete;

 private:
  int FLevel;
};

inline Bytes fixture(const std::string& name) { return TestKit::readFileBytes(TestKit::fixturePath(name)); }
inline Bytes sample(const std::string& name) { return TestKit::readFileBytes(TestKit::samplePath(name)); }

// file with block put in before position at.
inline Bytes inserted(const Bytes& file, std::size_t at, const Bytes& block) {
  Bytes out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at));
  out.insert(out.end(), block.begin(), block.end());
  out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
  return out;
}

// length bytes of source from offset, repeated when source is shorter.
inline Bytes block(const Bytes& source, std::size_t offset, std::size_t length) {
  Bytes out;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) out.push_back(source[(offset + i) % source.size()]);
  return out;
}

// The bytes of source that layout (offsets relative to base) names, in order.
inline Bytes rebuilt(const Bytes& source, const ContentRecognition::FileLayout& layout, std::uint64_t base = 0) {
  Utils::ExtentList extents;
  layout.extents(base, extents);
  Bytes out;
  for (const Utils::Extent& e : extents) {
    if (e.end() > source.size()) return {};
    out.insert(out.end(), source.begin() + static_cast<std::ptrdiff_t>(e.begin()),
               source.begin() + static_cast<std::ptrdiff_t>(e.end()));
  }
  return out;
}

// Where the entropy-coded data of the first scan begins.
inline std::size_t scanDataBegin(const Bytes& file) {
  std::size_t i = 2;
  while (i + 4 <= file.size() && file[i] == 0xFF) {
    const std::size_t length = std::size_t{file[i + 2]} << 8 | file[i + 3];
    if (file[i + 1] == 0xDA) return i + 2 + length;
    i += 2 + length;
  }
  return 0;
}

// Where the first segment with this marker begins; the file's size when
// there is none before the scan data.
inline std::size_t segmentAt(const Bytes& file, std::uint8_t marker) {
  std::size_t i = 2;
  if (marker == 0xD8) return 0;
  while (i + 4 <= file.size() && file[i] == 0xFF) {
    if (file[i + 1] == marker) return i;
    if (file[i + 1] == 0xDA) break;
    i += 2 + (std::size_t{file[i + 2]} << 8 | file[i + 3]);
  }
  return file.size();
}

// A comment segment of total bytes (marker included) put in after the SOI.
inline Bytes withComment(const Bytes& file, std::size_t total) {
  return inserted(file, 2, segmentBytes(0xFE, Bytes(total - 4, 'c')));
}

}  // namespace JpegTest

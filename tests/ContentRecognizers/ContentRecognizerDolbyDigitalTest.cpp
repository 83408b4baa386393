// The Dolby Digital (AC-3) recognizer over built frame chains and ffmpeg's
// streams (tools/fixtures/make-audio-fixtures.sh): at least 100 frames, each
// sized by its own header, the walk ending at the first byte that is no
// frame or at the end of the data.
#include "ContentRecognizers/ContentRecognizerDolbyDigital.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/ByteConcat.h"
#include "TestKit/Fixtures.h"
#include "TestKit/GeneratedDataView.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ContentRecognizerDolbyDigitalTestFile {

using ContentRecognition::ContentRecognizerDolbyDigital;
using Bytes = std::vector<std::uint8_t>;

namespace {

// One sync frame: sync word, CRC, fscod and frame-size code, bsid 8; the
// rest a filler that holds no sync word.
Bytes frame(unsigned fscod, unsigned code, std::size_t length, std::uint8_t bsidByte = 0x40) {
  Bytes f(length, 0x5A);
  f[0] = 0x0B;
  f[1] = 0x77;
  f[4] = static_cast<std::uint8_t>(fscod << 6 | code);
  f[5] = bsidByte;
  return f;
}

Bytes frames(std::size_t count, unsigned fscod = 0, unsigned code = 0, std::size_t length = 128) {
  Bytes out;
  for (std::size_t i = 0; i < count; ++i) {
    const Bytes f = frame(fscod, code, length);
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

const Bytes kTail(600, 0x00);  // no sync word: the stream ends before it

TestKit::RecognizerOutcome run(const Bytes& bytes) {
  Utils::MemoryDataView view(bytes, 1);
  return TestKit::runRecognizer(&ContentRecognizerDolbyDigital::create, view);
}

}  // namespace

TEST(ContentRecognizerDolbyDigital, FrameChains) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<std::uint64_t> reported;
  };
  const Case cases[] = {
      {"100 frames at 48 kHz, code 0", frames(100) + kTail, {12800}},
      {"99 frames", frames(99) + kTail, {}},
      {"44.1 kHz code 0: 138 bytes", frames(100, 1, 0, 138) + kTail, {13800}},
      {"44.1 kHz code 1: 140 bytes", frames(100, 1, 1, 140) + kTail, {14000}},
      {"32 kHz code 0: 192 bytes", frames(100, 2, 0, 192) + kTail, {19200}},
      // Each frame sized by its own header: a rate change goes on.
      {"48 kHz then 32 kHz", frames(60) + frames(60, 2, 0, 192) + kTail, {60 * 128 + 60 * 192}},
      {"fscod 3 first", frame(3, 0, 128) + frames(120) + kTail, {}},
      {"frame-size code 38 first", frame(0, 38, 128) + frames(120) + kTail, {}},
      {"bsid 12 after 100 frames ends there", frames(100) + frame(0, 0, 128, 0x60) + frames(20) + kTail, {12800}},
      {"bsid 12 after 99 frames", frames(99) + frame(0, 0, 128, 0x60) + frames(20) + kTail, {}},
      // A sync word whose next frame is none: refused before any walk.
      {"one frame", frames(1) + kTail, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestKit::RecognizerOutcome outcome = run(c.bytes);
    EXPECT_EQ(outcome.validated, !c.reported.empty());
    EXPECT_EQ(outcome.reportedSizes, c.reported);
    for (const TestKit::FoundFile& f : outcome.files) EXPECT_EQ(f.fileType, FileInf::ftAC3);
  }
}

// Streams are written ending with their last frame: one that ends with the
// device is found whole, however many frames it has beyond 100.
TEST(ContentRecognizerDolbyDigital, StreamEndingWithTheData) {
  for (std::size_t count : {100u, 101u, 250u}) {
    SCOPED_TRACE(count);
    EXPECT_EQ(run(frames(count)).reportedSizes, std::vector<std::uint64_t>{count * 128});
  }
  // Cut inside its last frame: delivered up to where the data ends.
  Bytes cut = frames(150);
  cut.resize(cut.size() - 50);
  const TestKit::RecognizerOutcome outcome = run(cut);
  ASSERT_EQ(outcome.files.size(), 1u);
  EXPECT_EQ(outcome.files[0].size(), cut.size());
}

TEST(ContentRecognizerDolbyDigital, FfmpegStreamsWhole) {
  for (const char* name : {"ac3-48000.ac3", "ac3-44100.ac3", "ac3-32000.ac3"}) {
    SCOPED_TRACE(name);
    const Bytes stream = TestKit::readFileBytes(TestKit::fixturePath(std::string("audio/") + name));
    const TestKit::RecognizerOutcome outcome = run(stream + kTail);
    EXPECT_EQ(outcome.files, (std::vector<TestKit::FoundFile>{{"Dolby Digital", FileInf::ftAC3, {{0, stream.size()}}}}));
  }
}

// The walk has no limit of its own: a stream above the type's largest size
// is measured in full, and the analyzer refuses it.
TEST(ContentRecognizerDolbyDigital, StreamAboveTheLargestSizeIsMeasuredAndRefused) {
  constexpr std::uint64_t kFrame = 2560;  // 48 kHz, code 36: 640 kbit/s
  constexpr std::uint64_t kSize = 53248 * kFrame;  // 130 MiB
  TestKit::GeneratedDataView view(kSize, [](std::uint64_t at) -> std::uint8_t {
    switch (at % kFrame) {
      case 0: return 0x0B;
      case 1: return 0x77;
      case 4: return 36;
      case 5: return 0x40;
      default: return 0;
    }
  });
  const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(&ContentRecognizerDolbyDigital::create, view);
  EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{kSize});
  EXPECT_EQ(outcome.refusedSizes, std::vector<std::uint64_t>{kSize});
  EXPECT_TRUE(outcome.files.empty());
}

}  // namespace ContentRecognizerDolbyDigitalTestFile

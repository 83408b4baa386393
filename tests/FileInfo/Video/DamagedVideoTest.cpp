// Real RIFF, RealMedia and FLV files cut short and with bytes changed: every
// parse ends with a result, never a crash, a hang or a read outside the data
// (run this binary under the sanitizer build too).

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/Video/FLVParser.h"
#include "FileInfo/Video/RIFFParser.h"
#include "FileInfo/Video/RMParser.h"
#include "TestKit/Damage.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

namespace DamagedVideoTestFile {

using namespace FileInf;

namespace {

using Bytes = std::vector<std::uint8_t>;

const char* const kSamples[] = {"RIFF.avi", "Pentax.avi", "RIFF.wav", "RIFF.webp", "Real.rm", "Flash.flv"};
const char* const kFixtures[] = {"video/avi-mp2.avi",     "video/wav-8000-mono.wav",   "video/cursor.ani",
                                 "video/rm-video.rm",     "video/rm-audio.rm",         "video/flv-22050-mono.flv",
                                 "video/flv-keyframes.flv"};

template <typename P>
void run(Utils::DataView& view, std::uint32_t flags) {
  P parser(view, 0, ~std::uint64_t{0});
  (void)parser.parse(flags);  // damaged input: any result, but no crash
}

void exercise(const Bytes& bytes) {
  ASSERT_NE(getFileInformation(bytes.data(), bytes.size()), nullptr);
  Utils::MemoryDataView view(bytes);
  for (std::uint32_t flags : {7u, 6u}) {
    run<RIFFParser>(view, flags);
    run<RMParser>(view, flags);
    run<FLVParser>(view, flags);
  }
}

std::vector<Bytes> inputs() {
  std::vector<Bytes> all;
  for (const char* name : kSamples) all.push_back(TestKit::readFileBytes(TestKit::samplePath(name)));
  for (const char* name : kFixtures) all.push_back(TestKit::readFileBytes(TestKit::fixturePath(name)));
  return all;
}

}  // namespace

TEST(DamagedVideoTest, CutAtManyOffsets) {
  TestKit::QuietLog quiet;
  for (const Bytes& bytes : inputs()) {
    for (std::size_t cut : TestKit::cutOffsets(bytes.size(), {0, 1, 8, 9, 12, 13, 17, 18, 24, 100, 511}, 32)) {
      SCOPED_TRACE(cut);
      exercise(TestKit::cutAt(bytes, cut));
      if (HasFatalFailure()) return;
    }
  }
}

// Every byte of the first 400 (headers, stream headers, script data), one at a time.
TEST(DamagedVideoTest, HeadBytesChanged) {
  TestKit::QuietLog quiet;
  for (const Bytes& bytes : inputs()) {
    TestKit::forEachByteChanged(bytes, 0, 400, {0xFF, 0x80, 0x01}, [](const Bytes& damaged) { exercise(damaged); });
    if (HasFailure()) return;
  }
}

TEST(DamagedVideoTest, ScatteredChangesAnywhere) {
  TestKit::QuietLog quiet;
  TestKit::ScatteredDamage damage(2024);
  for (const Bytes& bytes : inputs()) {
    for (int round = 0; round < 60; ++round) {
      exercise(damage.apply(bytes, 0, bytes.size()));
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace DamagedVideoTestFile

// Content scans of images full of headers whose sizes claim far more than
// the image holds: a real AVI (tests/fixtures, made by ffmpeg) with its size
// field set to 2 GiB, every 32 KiB or every 4 KiB, with whole AVIs between
// them. Each false claim ends at the next file found, so the scan writes
// about the image once, and the whole AVIs come back byte for byte. Headers
// whose chunks do vouch for such a size meet the bound on what a scan writes.
#include "Engine/Korvex.h"
#include "Engine/OutputBound.h"
#include "Support/ScanFixture.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace RunawayCarvingTestFile {

namespace {

using namespace EngineTest;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t KiB = 1024;
constexpr std::uint64_t MiB = 1024 * KiB;

using TestKit::putLE32;

Bytes clip() { return TestKit::readFileBytes(TestKit::fixturePath("recognizers/clip.avi")); }

// The AVI with a size field of 2 GiB.
Bytes claimingTwoGiB(Bytes avi) {
  putLE32(avi, 4, 0x7FFFFFF8);
  return avi;
}

void lay(Bytes& image, std::uint64_t at, const Bytes& bytes) {
  const std::size_t n = std::min<std::size_t>(bytes.size(), image.size() - at);
  std::memcpy(image.data() + at, bytes.data(), n);
}

class BoundRecordingHandler : public RecordingHandler {
 public:
  VX::EScanAnswer handleOutputBoundEvent(const VX::OutputBoundReport& report) override {
    FReports.push_back(report);
    return VX::EScanAnswer::Continue;
  }
  std::vector<VX::OutputBoundReport> FReports;
};

class RunawayCarvingTest : public ScanFixture {};

TEST_F(RunawayCarvingTest, FalseClaimsEndAtTheNextFileAndRealAvisComeBackWhole) {
  const Bytes avi = clip();
  const Bytes fake = claimingTwoGiB(avi);
  ASSERT_LT(avi.size(), 8 * KiB);
  struct Case {
    const char* name;
    std::uint64_t stride;  // a false header at every multiple
  };
  const Case cases[] = {{"every 32 KiB", 32 * KiB}, {"every 4 KiB", 4 * KiB}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    constexpr std::uint64_t imageSize = 8 * MiB;
    auto image = std::make_shared<Bytes>(imageSize, 0);
    // Whole AVIs at four places, each in a gap of 16 KiB left between false
    // headers (the false one before it overlaps it when the stride is 4 KiB).
    const std::vector<std::uint64_t> whole = {1 * MiB + 8 * KiB, 3 * MiB + 8 * KiB, 5 * MiB + 8 * KiB,
                                              imageSize - 16 * KiB};
    for (std::uint64_t at = 0; at < imageSize; at += c.stride) {
      const bool inGap = std::any_of(whole.begin(), whole.end(), [&](std::uint64_t w) {
        return at + c.stride > w - 8 * KiB && at < w + 8 * KiB;
      });
      if (!inGap) lay(*image, at, fake);
    }
    for (const std::uint64_t at : whole) lay(*image, at, avi);

    VX::Device* device = addDevice(image);
    ASSERT_NE(device, nullptr);
    BoundRecordingHandler handler;
    FEngine.setEventHandler(&handler);
    ASSERT_EQ(FEngine.scan(device), ErrorCodes::resOK);
    FEngine.setEventHandler(nullptr);
    EXPECT_EQ(handler.outstanding(), 0u);

    std::uint64_t written = 0;
    int exact = 0;
    for (const RecoveredFile& f : handler.completed()) {
      written += f.FBytes.size();
      if (f.FBytes == avi) ++exact;
    }
    EXPECT_EQ(exact, static_cast<int>(whole.size()));
    // Each false claim runs to the next header at most twice over (with a
    // stride of 4 KiB the chunks of a cut AVI reach past the next header).
    EXPECT_LE(written, 2 * imageSize + whole.size() * avi.size());
    EXPECT_LE(written, VX::outputBound(imageSize));
    EXPECT_TRUE(handler.FReports.empty());
    EXPECT_FALSE(FEngine.outputBoundReport().reached());
    EXPECT_EQ(FEngine.outputBoundReport().keptBytes, written);
  }
}

TEST_F(RunawayCarvingTest, ClaimsThatTheirChunksVouchForMeetTheOutputBound) {
  // "RIFF", 2 GiB, "AVI ", then one JUNK chunk that fills the claim: every
  // header is whole as far as a walk can tell, so only the bound stops them.
  Bytes header(20, 0);
  std::memcpy(header.data(), "RIFF", 4);
  putLE32(header, 4, 0x7FFFFFF8);
  std::memcpy(header.data() + 8, "AVI JUNK", 8);
  putLE32(header, 16, 0x7FFFFFF8 - 12);
  constexpr std::uint64_t imageSize = 4 * MiB;
  constexpr std::uint64_t stride = 32 * KiB;
  auto image = std::make_shared<Bytes>(imageSize, 0);
  for (std::uint64_t at = 0; at < imageSize; at += stride) lay(*image, at, header);

  VX::Device* device = addDevice(image);
  ASSERT_NE(device, nullptr);
  BoundRecordingHandler handler;
  // Every file offered is written (a file declined would give its bytes
  // back to the bound).
  std::uint64_t offered = 0;
  handler.FOnRecoverable = [&offered](const VX::RecoveredFileInfo& info) {
    offered += info.getSize();
    return true;
  };
  FEngine.setEventHandler(&handler);
  ASSERT_EQ(FEngine.scan(device), ErrorCodes::resOK);
  FEngine.setEventHandler(nullptr);

  const std::uint64_t bound = VX::outputBound(imageSize);
  EXPECT_EQ(bound, imageSize + 64 * MiB);
  // Unbounded, the headers would write half the image each: 256 MiB.
  const std::uint64_t claimed = imageSize / stride * (imageSize / 2 + stride / 2);
  EXPECT_GT(claimed, bound);
  EXPECT_LE(offered, bound);
  EXPECT_GT(offered, bound - imageSize);
  const VX::OutputBoundReport report = FEngine.outputBoundReport();
  EXPECT_TRUE(report.reached());
  EXPECT_EQ(report.deviceBytes, imageSize);
  EXPECT_EQ(report.bound, bound);
  EXPECT_EQ(report.foundBytes, claimed);
  EXPECT_EQ(report.keptBytes, offered);
  EXPECT_EQ(report.keptBytes + report.skippedBytes, report.foundBytes);
  // Told once, at the first file past the bound.
  ASSERT_EQ(handler.FReports.size(), 1u);
  EXPECT_EQ(handler.FReports[0].skippedFiles, 1u);
  EXPECT_EQ(handler.FReports[0].bound, bound);
}

}  // namespace

}  // namespace RunawayCarvingTestFile

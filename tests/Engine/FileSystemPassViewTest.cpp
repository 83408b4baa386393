// The file-system pass's view: small chunks of its own for a reader that
// jumps about, the scan's cache for one in order, the scan view's answers.

#include "Engine/FileSystemPassView.h"

#include "BlockIO/BlockReaderCacheNew.h"
#include "Engine/ScanDataView.h"
#include "TestKit/FakeBlockReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace FileSystemPassViewTestFile {

namespace {

using TestKit::FakeBlockReader;

// The scan's segments of 64 KiB, the pass's chunks of 4 KiB; the device ends
// 100 blocks into its fourth segment, inside its 61st small chunk.
constexpr std::uint32_t kSegment = 0x10000;
constexpr std::uint32_t kSmall = 0x1000;
constexpr std::uint64_t kBlocks = 3 * (kSegment / 512) + 100;

struct ReadCase {
  const char* FName;
  std::uint64_t FOffset;
  std::uint32_t FLength;
};

struct Views {
  Views() { smallCache->setMaxReadAheadBytes(0); }
  std::shared_ptr<FakeBlockReader> reader = std::make_shared<FakeBlockReader>(512, kBlocks);
  std::shared_ptr<DeviceUtils::BlockReaderCacheNew> scanCache =
      std::make_shared<DeviceUtils::BlockReaderCacheNew>(reader, kSegment);
  std::shared_ptr<VX::ScanDataView> scan = std::make_shared<VX::ScanDataView>(scanCache);
  std::shared_ptr<DeviceUtils::BlockReaderCacheNew> smallCache =
      std::make_shared<DeviceUtils::BlockReaderCacheNew>(reader, kSmall);
  VX::FileSystemPassView pass{scan->sibling(), scan->over(smallCache), smallCache};
};

class FileSystemPassViewTest : public ::testing::TestWithParam<ReadCase>, protected Views {};
class FileSystemPassViewReadsTest : public ::testing::Test, protected Views {};

// Whatever the pass reads, it gets what the scan's view answers: the same
// bytes (zeros past the device's end inside its last segment), or null
// where the scan's view refuses (more than a segment, past the last one).
TEST_P(FileSystemPassViewTest, AnswersAsTheScansView) {
  const ReadCase& c = GetParam();
  const std::uint8_t* expected = scan->data(c.FOffset, c.FLength);
  const std::uint8_t* got = pass.data(c.FOffset, c.FLength);
  ASSERT_EQ(got == nullptr, expected == nullptr);
  if (expected != nullptr) EXPECT_TRUE(std::equal(got, got + c.FLength, expected));
}

INSTANTIATE_TEST_SUITE_P(
    Reads, FileSystemPassViewTest,
    ::testing::Values(
        //        name                        offset                        length
        ReadCase{"OneSector", 3 * 512, 512},
        ReadCase{"AcrossSmallChunks", kSmall - 100, 300},
        ReadCase{"LongerThanAChunk", 5000, 3 * kSmall + 7},
        ReadCase{"AWholeSegment", kSegment, kSegment},
        ReadCase{"ASegmentAcrossTwo", kSegment / 2, kSegment},
        ReadCase{"MoreThanASegment", 0, kSegment + 512},
        ReadCase{"PastTheDevicesEnd", kBlocks * 512 - 1024, 3 * kSmall},
        ReadCase{"InTheLastSmallChunk", kBlocks * 512 + 512, 1024},
        ReadCase{"PastTheLastSmallChunk", kBlocks * 512 + 2500, 1024},
        ReadCase{"PastTheLastSegment", 4 * std::uint64_t{kSegment} - 16, 32},
        ReadCase{"AtTheTopOfTheRange", ~std::uint64_t{0} - 8, 16}),
    [](const auto& i) { return std::string(i.param.FName); });

TEST_F(FileSystemPassViewReadsTest, AJumpingReaderTakesSmallChunksAndOneInOrderTheScans) {
  // Chunks the small cache read from the device; chunks asked of the scan's.
  const auto smallReads = [&] { return smallCache->totalStatistics().FMisses.load(); };
  const auto scanReads = [&] { return scanCache->totalStatistics().FRequests.load(); };
  // Folders spread about: small chunks only, the scan's cache untouched.
  for (const std::uint64_t offset : {2 * kSegment + 512, 5 * kSmall + 100, 2 * kSegment + 1024, 9 * kSmall})
    ASSERT_NE(pass.data(offset, 512), nullptr) << offset;
  EXPECT_EQ(smallReads(), 3u);
  EXPECT_EQ(scanReads(), 0u);
  // A reader in order: its third chunk in a row on comes from the scan's cache.
  for (std::uint64_t offset = 20 * kSmall; offset < 24 * kSmall; offset += 512)
    ASSERT_NE(pass.data(offset, 512), nullptr) << offset;
  EXPECT_EQ(smallReads(), 5u);
  EXPECT_GE(scanReads(), 1u);
  // A read longer than a small chunk is the scan view's too.
  const std::uint64_t before = scanReads();
  ASSERT_NE(pass.data(40 * kSmall, 2 * kSmall), nullptr);
  EXPECT_EQ(smallReads(), 5u);
  EXPECT_GT(scanReads(), before);

  scan->setFailAll(true);
  EXPECT_TRUE(pass.hasFailed());
  EXPECT_EQ(pass.data(kSegment + 4096, 16), nullptr);
  EXPECT_EQ(pass.data(0, 3 * kSmall), nullptr);
  scan->setFailAll(false);
  EXPECT_NE(pass.data(kSegment + 4096, 16), nullptr);
}

}  // namespace

}  // namespace FileSystemPassViewTestFile

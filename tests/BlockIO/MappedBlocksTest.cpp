#include "BlockIO/MappedBlocks.h"

#include "BlockIO/RandomAccessStreamBlockReader.h"
#include "Foundation/File.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace MappedBlocksTestFile {

namespace {

using Utils::MappedBlocks;
using Utils::RandomAccessStreamBlockReader;

std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + i / 509);
  return bytes;
}

// An open file of `size` pattern bytes in a fresh folder.
struct PatternFile {
  explicit PatternFile(std::size_t size) : bytes(pattern(size)), path(dir.writeFile("image.bin", bytes)), file(path) {
    EXPECT_TRUE(file.open(false)) << path;
  }
  TestKit::TempDir dir;
  std::vector<std::uint8_t> bytes;
  std::string path;
  Files::File file;
};

struct LendCase {
  const char* FName;
  std::uint64_t FBegin;
  std::uint64_t FEnd;  // 0: the file's end
  std::uint64_t FFirst;
  std::uint32_t FCount;
  bool FLent;
};

class LendTest : public ::testing::TestWithParam<LendCase> {};

// A 20,000-byte file in 512-byte blocks (the last one partial): only whole
// blocks inside the range and inside the file are lent, and they hold what
// read() gives, also from a range that does not start on a page.
TEST_P(LendTest, LendsWholeBlocksTheFileHoldsAndNothingElse) {
  const auto& c = GetParam();
  PatternFile image(20000);
  RandomAccessStreamBlockReader reader(image.file, 512, 8, c.FBegin, c.FEnd, image.file.descriptor());
  reader.setLendMapped(true);
  const MappedBlocks lent = reader.lend(c.FFirst, c.FCount);
  ASSERT_EQ(static_cast<bool>(lent), c.FLent);
  if (!c.FLent) return;
  ASSERT_EQ(lent.size(), std::size_t{c.FCount} * 512);
  std::vector<std::uint8_t> read(lent.size());
  ASSERT_EQ(reader.read(c.FFirst, c.FCount, read.data()), ErrorCodes::resOK);
  EXPECT_EQ(std::memcmp(lent.data(), read.data(), read.size()), 0);
  EXPECT_EQ(std::memcmp(lent.data(), image.bytes.data() + c.FBegin + c.FFirst * 512, read.size()), 0);
  EXPECT_FALSE(lent.faulted());
}

INSTANTIATE_TEST_SUITE_P(Ranges, LendTest, ::testing::Values(
    //       name                     begin  end    first count lent
    LendCase{"FirstBlocks",           0,     0,     0,    8,    true},
    LendCase{"LastWholeBlocks",       0,     0,     31,   8,    true},
    LendCase{"IntoThePartialBlock",   0,     0,     32,   8,    false},
    LendCase{"PastTheEnd",            0,     0,     40,   1,    false},
    LendCase{"NoBlocks",              0,     0,     0,    0,    false},
    LendCase{"RangeOffAPage",         100,   0,     8,    8,    true},
    LendCase{"RangeEndBeforeFileEnd", 4096,  12288, 8,    8,    true},
    LendCase{"PastTheRangeEnd",       4096,  12288, 9,    8,    false},
    LendCase{"HugeBlockNumber",       0,     0,     ~std::uint64_t{0} / 2, 8, false}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(LendRefusalTest, NoDescriptorNoRegularFileOrNoRequestLendsNothing) {
  PatternFile image(20000);
  RandomAccessStreamBlockReader plain(image.file, 512, 8, 0, 0);
  plain.setLendMapped(true);
  EXPECT_FALSE(plain.lend(0, 8));
  RandomAccessStreamBlockReader unasked(image.file, 512, 8, 0, 0, image.file.descriptor());
  EXPECT_FALSE(unasked.lend(0, 8));
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  RandomAccessStreamBlockReader piped(image.file, 512, 8, 0, 0, pipeEnds[0]);
  piped.setLendMapped(true);
  EXPECT_FALSE(piped.lend(0, 8));
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  // Stretches the file does not hold fail while mapping, not on first access.
  EXPECT_FALSE(MappedBlocks::map(image.file.descriptor(), 16384, 8192));
  EXPECT_FALSE(MappedBlocks::map(-1, 0, 4096));
}

// Someone cuts the image file short while its bytes are lent: reading the
// lent bytes past the new end gives zeros instead of a fatal SIGBUS, and the
// mapping tells. Another mapping is left alone.
TEST(MappedBlocksTruncationTest, AFileCutShortUnderAMappingReadsZerosAndSaysSo) {
  PatternFile image(65536);
  PatternFile other(65536);
  MappedBlocks lent = MappedBlocks::map(image.file.descriptor(), 16384 + 100, 32768);
  MappedBlocks untouched = MappedBlocks::map(other.file.descriptor(), 0, 65536);
  ASSERT_TRUE(lent);
  ASSERT_TRUE(untouched);
  ASSERT_EQ(::truncate(image.path.c_str(), 24576), 0);

  std::vector<std::uint8_t> seen(lent.data(), lent.data() + lent.size());
  const std::size_t kept = 24576 - (16384 + 100);
  EXPECT_EQ(std::memcmp(seen.data(), image.bytes.data() + 16384 + 100, kept), 0);
  for (std::size_t i = kept; i < seen.size(); ++i) ASSERT_EQ(seen[i], 0) << i;
  EXPECT_TRUE(lent.faulted());
  EXPECT_EQ(std::memcmp(untouched.data(), other.bytes.data(), 65536), 0);
  EXPECT_FALSE(untouched.faulted());

  // Moved, it still unmaps once; a new mapping starts unfaulted.
  MappedBlocks moved(std::move(lent));
  EXPECT_FALSE(lent);
  EXPECT_TRUE(moved.faulted());
  moved.reset();
  MappedBlocks again = MappedBlocks::map(image.file.descriptor(), 0, 24576);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again.faulted());
  EXPECT_EQ(std::memcmp(again.data(), image.bytes.data(), 24576), 0);
}

// A SIGBUS outside the lent mappings still ends the program as before (by
// the signal; a sanitizer build's own handler reports it and exits with its
// own code, never with those the child uses below).
bool diedOfTheFault(int status) {
  if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGBUS || WTERMSIG(status) == SIGABRT;
  if (!WIFEXITED(status)) return false;
  const int code = WEXITSTATUS(status);
  return code != 0 && (code < 3 || code > 5);
}

TEST(MappedBlocksTruncationDeathTest, AFaultElsewhereStillReachesTheDefault) {
  PatternFile image(65536);
  ASSERT_TRUE(MappedBlocks::map(image.file.descriptor(), 0, 4096));  // handler installed
  EXPECT_EXIT(
      {
        void* raw = ::mmap(nullptr, 65536, PROT_READ, MAP_PRIVATE, image.file.descriptor(), 0);
        if (raw == MAP_FAILED) ::_exit(3);
        if (::ftruncate(::open(image.path.c_str(), O_WRONLY), 4096) != 0) ::_exit(4);
        volatile std::uint8_t byte = static_cast<const std::uint8_t*>(raw)[32768];
        (void)byte;
        ::_exit(5);
      },
      diedOfTheFault, "");
}

}  // namespace

}  // namespace MappedBlocksTestFile

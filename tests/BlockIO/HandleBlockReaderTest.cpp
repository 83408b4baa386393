#include "BlockIO/HandleBlockReader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestKit/TempDir.h"

namespace HandleBlockReaderTestFile {

namespace {

using ErrorCodes::EResult;
using ErrorCodes::resIncompleteIO;
using ErrorCodes::resOK;
using ErrorCodes::resOutOfBounds;
using Utils::HandleBlockReader;

std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + (i >> 9));
  return bytes;
}

struct HandleCase {
  const char* FName;
  std::uint64_t FFirst;
  std::uint32_t FCount;
  EResult FExpected;
};

class HandleBlockReaderTest : public ::testing::TestWithParam<HandleCase> {};

// A 2,600-byte file (5 whole 512-byte blocks and 40 bytes more) that claims 6
// blocks, as a device whose reported size is larger than what it delivers.
TEST_P(HandleBlockReaderTest, KeepsWithinTheBlockCount) {
  const auto& c = GetParam();
  TestKit::TempDir dir;
  const auto bytes = pattern(2600);
  const int fd = ::open(dir.writeFile("disk.img", bytes).c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  HandleBlockReader reader(fd, 512, 6, 128);
  std::vector<std::uint8_t> buffer(std::size_t{c.FCount < 16 ? c.FCount : 0u} * 512);
  ASSERT_EQ(reader.read(c.FFirst, c.FCount, buffer.data()), c.FExpected);
  if (c.FExpected == resOK) {
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), bytes.begin() + c.FFirst * 512));
  }
}

INSTANTIATE_TEST_SUITE_P(Bounds, HandleBlockReaderTest, ::testing::Values(
    //         name                 first        count  expected
    HandleCase{"FirstBlocks",       0,           3,     resOK},
    HandleCase{"LastWholeBlock",    4,           1,     resOK},
    HandleCase{"ShortLastBlock",    5,           1,     resIncompleteIO},
    HandleCase{"ShortAcrossTheEnd", 3,           3,     resIncompleteIO},
    HandleCase{"OneBlockTooMany",   3,           4,     resOutOfBounds},
    HandleCase{"AfterTheEnd",       6,           1,     resOutOfBounds},
    HandleCase{"NothingAtTheEnd",   6,           0,     resOK},
    HandleCase{"WrappingFirst",     UINT64_MAX,  2,     resOutOfBounds}),
  [](const auto& i) { return std::string(i.param.FName); });

TEST(HandleBlockReaderTest, DoesNotMoveTheDescriptorPosition) {
  TestKit::TempDir dir;
  const int fd = ::open(dir.writeFile("disk.img", pattern(2048)).c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  HandleBlockReader reader(fd, 512, 4, 1);
  std::vector<std::uint8_t> buffer(512);
  ASSERT_EQ(reader.read(2, 1, buffer.data()), resOK);
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);
}

TEST(HandleBlockReaderTest, ReadErrorsAreMappedAndTheDescriptorIsClosed) {
  TestKit::TempDir dir;
  // A directory opens but cannot be read (EISDIR).
  const int dirFd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dirFd, 0);
  {
    HandleBlockReader reader(dirFd, 512, 4, 1);
    std::vector<std::uint8_t> buffer(512);
    EXPECT_EQ(reader.read(0, 1, buffer.data()), ErrorCodes::resUnhandledOSError);
  }
  EXPECT_EQ(::fcntl(dirFd, F_GETFD), -1) << "the reader's destructor closes its descriptor";
}

// The single sectors a rescue reads must not be read through the page cache,
// which reads (and fails) whole pages. Here on an image file, whose pages the
// cache keeps just the same: the bytes must be the file's, whichever way each
// part of a read goes.
TEST(HandleBlockReaderTest, PartsOfPagesReadPastTheCacheGiveTheFilesBytes) {
  TestKit::TempDir dir;
  const auto bytes = pattern(65536);
  const auto openDescriptors = [] {
    int count = 0;
    for (int fd = 0; fd < 1024; ++fd) count += ::fcntl(fd, F_GETFD) != -1;
    return count;
  };
  const int before = openDescriptors();
  {
    const int fd = ::open(dir.writeFile("disk.img", bytes).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    HandleBlockReader reader(fd, 512, 128, 64);
    reader.setDirectPartialPages(true);
    struct Read {
      std::uint64_t First;
      std::uint32_t Count;
    };
    //   one sector  across a page's end  head, a page, tail  one whole page  all
    for (const Read& r : {Read{3, 1}, Read{7, 2}, Read{5, 12}, Read{8, 8}, Read{0, 128}, Read{127, 1}}) {
      SCOPED_TRACE(testing::Message() << r.First << "+" << r.Count);
      std::vector<std::uint8_t> buffer(std::size_t{r.Count} * 512, 0xEE);
      ASSERT_EQ(reader.read(r.First, r.Count, buffer.data()), resOK);
      EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), bytes.begin() + r.First * 512));
    }
  }
  EXPECT_EQ(openDescriptors(), before) << "both descriptors closed";
}

}  // namespace

}  // namespace HandleBlockReaderTestFile

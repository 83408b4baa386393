#include "BlockIO/BadSectorMap.h"
#include "BlockIO/BlockReaderCacheNew.h"
#include "BlockIO/BlockReaderCacheViewNew.h"
#include "BlockIO/RandomAccessStreamBlockReader.h"
#include "BlockIO/ReadCompletionHandler.h"
#include "BlockIO/RescueBlockReader.h"
#include "BlockIO/SubsetBlockReader.h"
#include "Foundation/File.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace SparseImageReadTestFile {

using DeviceUtils::BlockReaderCacheNew;
using ErrorCodes::EResult;

namespace {

// 512-byte blocks in 64 KiB chunks: a chunk is whole pages and whole file
// system blocks, so a chunk of a hole is a hole to the file system too.
constexpr std::uint32_t kBlock = 512;
constexpr std::uint32_t kChunk = 65536;
constexpr std::uint32_t kBlocksPerChunk = kChunk / kBlock;
constexpr std::uint64_t kChunks = 17;  // the last one partial
constexpr std::uint64_t kFileSize = (kChunks - 1) * kChunk + 300;

// Where the sparse image holds data; everything else is a hole.
struct Written {
  std::uint64_t offset;
  std::uint64_t length;
};
const std::vector<Written> kWritten{
    {0, kChunk},                     // chunk 0 whole
    {5 * kChunk + 30000, 1},         // one byte inside chunk 5 (its page: 28672-32767)
    {10 * kChunk - kBlock, kBlock},  // the last block of chunk 9
    {16 * kChunk, 300},              // the partial last chunk
};
// The chunks holding a byte of data.
const std::vector<std::uint64_t> kDataChunks{0, 5, 9, 16};

std::vector<std::uint8_t> imageBytes() {
  std::vector<std::uint8_t> bytes(kFileSize, 0);
  for (const Written& w : kWritten)
    for (std::uint64_t i = 0; i < w.length; ++i)
      bytes[w.offset + i] = static_cast<std::uint8_t>(1 + (w.offset + i) * 13 % 251);
  return bytes;
}

// Writes the image with holes between its data; empty when the file system
// does not tell holes from data (the tests then have nothing to check).
std::string writeSparseImage(const TestKit::TempDir& dir) {
  const std::string path = dir.file("sparse.img");
  const auto bytes = imageBytes();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(fd, 0) << path;
  if (fd < 0) return {};
  bool ok = ::ftruncate(fd, static_cast<off_t>(kFileSize)) == 0;
  for (const Written& w : kWritten)
    ok = ok && ::pwrite(fd, bytes.data() + w.offset, w.length, static_cast<off_t>(w.offset)) ==
                   static_cast<ssize_t>(w.length);
  ok = ok && ::fsync(fd) == 0;
  // Holes told apart in 4 KiB pieces, as the cases below count on.
  const bool holesKnown = ::lseek(fd, kChunk, SEEK_DATA) == static_cast<off_t>(5 * kChunk + 28672);
  ::close(fd);
  EXPECT_TRUE(ok) << path;
  return holesKnown ? path : std::string();
}

// Forwards to the image's reader and counts the reads.
class CountingReader : public Utils::BlockReader {
 public:
  explicit CountingReader(std::shared_ptr<Utils::BlockReader> inner) : FInner(std::move(inner)) {}
  std::uint64_t blockCount() const override { return FInner->blockCount(); }
  std::uint32_t blockSize() const override { return FInner->blockSize(); }
  std::uint32_t optimalBlockCount() const override { return FInner->optimalBlockCount(); }
  EResult read(std::uint64_t firstBlock, std::uint32_t count, void* buffer) override {
    std::lock_guard<std::mutex> lock(FMutex);
    FReadChunks.push_back(firstBlock / kBlocksPerChunk);
    return FInner->read(firstBlock, count, buffer);
  }
  bool readsAsZeros(std::uint64_t firstBlock, std::uint32_t count) override {
    return FInner->readsAsZeros(firstBlock, count);
  }
  std::vector<std::uint64_t> readChunks() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FReadChunks;
  }

 private:
  std::shared_ptr<Utils::BlockReader> FInner;
  std::mutex FMutex;
  std::vector<std::uint64_t> FReadChunks;
};

class Completions : public DeviceUtils::ReadCompletionHandler {
 public:
  void handleReadCompletion(std::uint64_t first, std::uint32_t count) override {
    std::lock_guard<std::mutex> lock(FMutex);
    FReports.emplace_back(first, count);
  }
  std::vector<std::pair<std::uint64_t, std::uint32_t>> reports() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FReports;
  }

 private:
  std::mutex FMutex;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> FReports;
};

}  // namespace

// Every chunk through the cache holds the image's bytes; only the chunks
// with data are read, the others come from holes without a read, and every
// chunk is reported read all the same. The stream's own position stays
// where its owner left it.
TEST(SparseImageReadTest, HolesAreZerosWithoutARead) {
  TestKit::TempDir dir;
  const std::string path = writeSparseImage(dir);
  if (path.empty()) GTEST_SKIP() << "the file system here does not report holes";
  Files::File file(path);
  ASSERT_TRUE(file.open(false)) << path;
  ASSERT_TRUE(file.seekTo(12345));
  auto image = std::make_shared<Utils::RandomAccessStreamBlockReader>(file, kBlock, kBlocksPerChunk, 0, 0,
                                                                      file.descriptor());
  // (Where the stream's own seeks left the descriptor.)
  const off_t position = ::lseek(file.descriptor(), 0, SEEK_CUR);
  auto reader = std::make_shared<CountingReader>(image);
  Completions completions;
  {
    BlockReaderCacheNew cache(reader, kChunk);
    cache.setReadCompletionHandler(&completions);
    ASSERT_EQ(cache.chunkCount(), kChunks);
    const auto expected = imageBytes();
    for (std::uint64_t c = 0; c < kChunks; ++c) {
      auto chunk = cache.getChunk(c);
      ASSERT_TRUE(chunk) << c;
      ASSERT_EQ(chunk->result(), ErrorCodes::resOK) << c;
      const std::size_t inFile = std::min<std::uint64_t>(kChunk, kFileSize - c * kChunk);
      ASSERT_EQ(std::memcmp(chunk->data(), expected.data() + c * kChunk, inFile), 0) << c;
      for (std::size_t i = inFile; i < kChunk; ++i) ASSERT_EQ(chunk->data()[i], 0) << c << " " << i;
    }
    // Answered only after the reports of every chunk above are queued.
    EXPECT_EQ(cache.getChunk(kChunks), nullptr);
  }
  EXPECT_EQ(reader->readChunks(), kDataChunks);
  auto reports = completions.reports();
  std::sort(reports.begin(), reports.end());
  ASSERT_EQ(reports.size(), kChunks);
  for (std::uint64_t c = 0; c < kChunks; ++c) {
    EXPECT_EQ(reports[c].first, c * kBlocksPerChunk) << c;
    // The partial last chunk: the whole blocks and the partial one.
    EXPECT_EQ(reports[c].second, c + 1 < kChunks ? kBlocksPerChunk : 1u) << c;
  }
  EXPECT_EQ(::lseek(file.descriptor(), 0, SEEK_CUR), position);
}

// How far a stretch of holes runs is asked of the reader, never read: from
// each chunk, up to the next chunk with data (whole chunks only, so the
// partial last one ends every stretch), and through a view from any byte of
// a hole's chunk.
TEST(SparseImageReadTest, AStretchOfHolesIsKnownWithoutARead) {
  TestKit::TempDir dir;
  const std::string path = writeSparseImage(dir);
  if (path.empty()) GTEST_SKIP() << "the file system here does not report holes";
  Files::File file(path);
  ASSERT_TRUE(file.open(false)) << path;
  auto image = std::make_shared<Utils::RandomAccessStreamBlockReader>(file, kBlock, kBlocksPerChunk, 0, 0,
                                                                      file.descriptor());
  auto reader = std::make_shared<CountingReader>(image);
  BlockReaderCacheNew cache(reader, kChunk);
  for (std::uint64_t c = 0; c < kChunks; ++c) {
    const auto next = std::lower_bound(kDataChunks.begin(), kDataChunks.end(), c);
    EXPECT_EQ(cache.knownZeroChunksEnd(c, kChunks), *next) << c;
  }
  EXPECT_EQ(cache.knownZeroChunksEnd(1, 3), 3u);
  EXPECT_EQ(cache.knownZeroChunksEnd(6, 6), 6u);
  DeviceUtils::BlockReaderCacheViewNew view(cache);
  EXPECT_EQ(view.knownZerosEnd(kChunk + 100, kFileSize), 5 * kChunk);
  EXPECT_EQ(view.knownZerosEnd(kChunk + 100, 3 * kChunk + 7), 3 * kChunk + 7);
  EXPECT_EQ(view.knownZerosEnd(5 * kChunk, kFileSize), 5 * kChunk);
  EXPECT_EQ(view.knownZerosEnd(10 * kChunk, kFileSize), 16 * kChunk);
  EXPECT_TRUE(reader->readChunks().empty());
}

struct ZerosCase {
  const char* FName;
  std::uint64_t FFirstBlock;
  std::uint32_t FCount;
  bool FExpected;
};

class SparseImageZerosTest : public ::testing::TestWithParam<ZerosCase> {};

// Asked in any order, with and without the remembered stretches of earlier
// answers: each answer is the file system's.
TEST_P(SparseImageZerosTest, AnswersWhatTheFileHolds) {
  const auto& c = GetParam();
  TestKit::TempDir dir;
  const std::string path = writeSparseImage(dir);
  if (path.empty()) GTEST_SKIP() << "the file system here does not report holes";
  Files::File file(path);
  ASSERT_TRUE(file.open(false)) << path;
  Utils::RandomAccessStreamBlockReader fresh(file, kBlock, kBlocksPerChunk, 0, 0, file.descriptor());
  EXPECT_EQ(fresh.readsAsZeros(c.FFirstBlock, c.FCount), c.FExpected);
  Utils::RandomAccessStreamBlockReader walked(file, kBlock, kBlocksPerChunk, 0, 0, file.descriptor());
  for (std::uint64_t b = 0; b + kBlocksPerChunk <= kFileSize / kBlock; b += kBlocksPerChunk / 4)
    (void)walked.readsAsZeros(b, kBlocksPerChunk);
  EXPECT_EQ(walked.readsAsZeros(c.FFirstBlock, c.FCount), c.FExpected);
  // Without the descriptor nothing is known.
  Utils::RandomAccessStreamBlockReader stream(file, kBlock, kBlocksPerChunk, 0, 0);
  EXPECT_FALSE(stream.readsAsZeros(c.FFirstBlock, c.FCount));
}

constexpr std::uint64_t n = kBlocksPerChunk;
INSTANTIATE_TEST_SUITE_P(Ranges, SparseImageZerosTest, ::testing::Values(
    //        name                         first block          count      zeros
    ZerosCase{"HoleChunk",                 n,                   n,         true},
    ZerosCase{"HolesOfThreeChunks",        6 * n,               3 * n,     true},
    ZerosCase{"BlockBeforeTheBytesPage",   5 * n + 55,          1,         true},
    ZerosCase{"BlockInTheBytesPage",       5 * n + 56,          1,         false},
    ZerosCase{"ChunkWithOneByte",          5 * n,               n,         false},
    ZerosCase{"DataInTheLastBlock",        9 * n,               n,         false},
    ZerosCase{"StartsInDataEndsInHole",    9 * n + n - 1,       n,         false},
    ZerosCase{"HoleBeforeThePartialEnd",   15 * n,              n,         true},
    ZerosCase{"ReachesThePartialBlock",    15 * n + 1,          n,         false},
    ZerosCase{"PastTheEnd",                17 * n,              n,         false},
    ZerosCase{"NoBlocks",                  n,                   0,         false}),
    [](const auto& i) { return std::string(i.param.FName); });

// Readers over the image pass the question on for the same bytes: a range
// of it in larger blocks, and the rescue reader except where it knows a bad
// sector (which it fills with zeros itself).
TEST(SparseImageReadTest, WrappingReadersAskForTheSameBytes) {
  TestKit::TempDir dir;
  const std::string path = writeSparseImage(dir);
  if (path.empty()) GTEST_SKIP() << "the file system here does not report holes";
  Files::File file(path);
  ASSERT_TRUE(file.open(false)) << path;
  auto image = std::make_shared<Utils::RandomAccessStreamBlockReader>(file, kBlock, kBlocksPerChunk, 0, 0,
                                                                      file.descriptor());
  // 4 KiB blocks over chunks 1-12: block 0 is image blocks 128-135, and
  // 16 blocks make a chunk.
  Utils::SubsetBlockReader subset(*image, 4096, n, 13 * n);
  EXPECT_TRUE(subset.readsAsZeros(0, 64));     // chunks 1-4
  EXPECT_FALSE(subset.readsAsZeros(64, 16));   // chunk 5
  EXPECT_TRUE(subset.readsAsZeros(144, 48));   // chunks 10-12
  EXPECT_FALSE(subset.readsAsZeros(144, 64));  // and chunk 13, a hole past the subset's end
  Utils::SubsetBlockReader halves(*image, 768, n, 13 * n);
  EXPECT_FALSE(halves.readsAsZeros(1, 2));     // not whole image blocks
  auto map = std::make_shared<Utils::BadSectorMap>();
  map->add(2 * n + 7, 1);
  Utils::RescueBlockReader rescue(image, map);
  EXPECT_TRUE(rescue.readsAsZeros(n, n));
  EXPECT_FALSE(rescue.readsAsZeros(2 * n, n));
  EXPECT_FALSE(rescue.readsAsZeros(5 * n, n));
}

// A file of many holes asked about by two cursors far apart, in chunk and
// odd sizes, in passes back and forth, then anywhere: the remembered stretches never answer
// other than a plain SEEK_DATA walk over the same file.
TEST(SparseImageReadTest, RememberedStretchesAnswerAsTheFileSystem) {
  TestKit::TempDir dir;
  const std::string path = dir.file("holes.img");
  constexpr std::uint64_t kPage = 4096;
  constexpr std::uint64_t kPages = 4096;  // 16 MiB
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kPages * kPage)), 0);
  // Runs of 1-3 data pages between holes of 1-40 pages, from a fixed seed.
  std::uint32_t seed = 116;
  const auto next = [&seed](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  const std::vector<std::uint8_t> page(kPage, 0x5a);
  for (std::uint64_t p = next(40); p < kPages; p += 1 + next(40)) {
    for (std::uint32_t run = 1 + next(3); run != 0 && p < kPages; --run, ++p)
      ASSERT_EQ(::pwrite(fd, page.data(), kPage, static_cast<off_t>(p * kPage)), static_cast<ssize_t>(kPage));
  }
  ASSERT_EQ(::fsync(fd), 0);
  const bool holesKnown = ::lseek(fd, 0, SEEK_HOLE) < static_cast<off_t>(kPages * kPage);
  const auto plainZeros = [fd](std::uint64_t start, std::uint64_t bytes) {
    const off_t data = ::lseek(fd, static_cast<off_t>(start), SEEK_DATA);
    return data < 0 ? errno == ENXIO : static_cast<std::uint64_t>(data) >= start + bytes;
  };
  Files::File file(path);
  ASSERT_TRUE(file.open(false)) << path;
  if (!holesKnown) {
    ::close(fd);
    GTEST_SKIP() << "the file system here does not report holes";
  }
  Utils::RandomAccessStreamBlockReader reader(file, kBlock, kBlocksPerChunk, 0, 0, file.descriptor());
  const std::uint64_t blocks = kPages * kPage / kBlock;
  std::size_t holes = 0;
  std::size_t asked = 0;
  for (const std::uint32_t count : {8u, 24u, kBlocksPerChunk, 3 * kBlocksPerChunk + 8}) {
    for (int pass = 0; pass < 2; ++pass) {
      for (std::uint64_t i = 0; (i + 1) * count <= blocks / 2; ++i) {
        // Two cursors: one from the start, one from the middle (or backwards).
        const std::uint64_t low = pass == 0 ? i * count : blocks / 2 - (i + 1) * count;
        for (const std::uint64_t first : {low, low + blocks / 2}) {
          if (first + count > blocks) continue;
          const bool expected = plainZeros(first * kBlock, std::uint64_t{count} * kBlock);
          ASSERT_EQ(reader.readsAsZeros(first, count), expected) << first << "+" << count << " pass " << pass;
          holes += expected;
          ++asked;
        }
      }
    }
  }
  // Then anywhere, of any length, by a reader that knows nothing yet:
  // stretches found apart leave gaps between them, which only the file
  // system can answer.
  Utils::RandomAccessStreamBlockReader anywhere(file, kBlock, kBlocksPerChunk, 0, 0, file.descriptor());
  for (int i = 0; i < 3000; ++i) {
    const std::uint32_t count = 1 + next(3 * kBlocksPerChunk);
    const std::uint64_t first = next(static_cast<std::uint32_t>(blocks - count));
    const bool expected = plainZeros(first * kBlock, std::uint64_t{count} * kBlock);
    ASSERT_EQ(anywhere.readsAsZeros(first, count), expected) << first << "+" << count << " anywhere";
    holes += expected;
    ++asked;
  }
  ::close(fd);
  // Both answers were asked for often, or the comparison shows little.
  EXPECT_GT(holes, asked / 10);
  EXPECT_LT(holes, asked - asked / 10);
}

}  // namespace SparseImageReadTestFile

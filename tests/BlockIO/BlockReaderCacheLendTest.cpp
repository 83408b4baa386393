#include "BlockIO/BlockReaderCacheNew.h"
#include "BlockIO/DefectHandler.h"
#include "BlockIO/RandomAccessStreamBlockReader.h"
#include "BlockIO/ReadCompletionHandler.h"
#include "Foundation/File.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace BlockReaderCacheLendTestFile {

using DeviceUtils::BlockReaderCacheNew;
using ErrorCodes::EResult;

namespace {

// 512-byte blocks in 16 KiB chunks (four pages each), read from a real file.
constexpr std::uint32_t kBlock = 512;
constexpr std::uint32_t kChunk = 16384;
constexpr std::uint32_t kBlocksPerChunk = kChunk / kBlock;

std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 29 + i / 4093);
  return bytes;
}

// Forwards to a file's reader and counts the reads that copied.
class CountingReader : public Utils::BlockReader {
 public:
  explicit CountingReader(std::unique_ptr<Utils::BlockReader> inner) : FInner(std::move(inner)) {}
  std::uint64_t blockCount() const override { return FInner->blockCount(); }
  std::uint32_t blockSize() const override { return FInner->blockSize(); }
  std::uint32_t optimalBlockCount() const override { return FInner->optimalBlockCount(); }
  EResult read(std::uint64_t firstBlock, std::uint32_t count, void* buffer) override {
    ++FReads;
    return FInner->read(firstBlock, count, buffer);
  }
  Utils::MappedBlocks lend(std::uint64_t firstBlock, std::uint32_t count) override {
    return FInner->lend(firstBlock, count);
  }
  std::atomic<int> FReads{0};

 private:
  std::unique_ptr<Utils::BlockReader> FInner;
};

// (defect, result, first block, block count), in the order delivered.
using Report = std::tuple<bool, EResult, std::uint64_t, std::uint32_t>;

class Recorder : public DeviceUtils::ReadCompletionHandler, public DeviceUtils::DefectHandler {
 public:
  void handleReadCompletion(std::uint64_t first, std::uint32_t count) override {
    std::lock_guard<std::mutex> lock(FMutex);
    FReports.emplace_back(false, ErrorCodes::resOK, first, count);
  }
  void handleDefect(EResult result, std::uint64_t first, std::uint32_t count) override {
    std::lock_guard<std::mutex> lock(FMutex);
    FReports.emplace_back(true, result, first, count);
  }
  std::vector<Report> reports() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FReports;
  }

 private:
  std::mutex FMutex;
  std::vector<Report> FReports;
};

// A cache over an image file, lending its chunks or (lend = false) reading
// every one of them as before.
struct FileCache {
  FileCache(const std::string& path, bool lend) : file(path) {
    EXPECT_TRUE(file.open(false)) << path;
    auto inner = std::make_unique<Utils::RandomAccessStreamBlockReader>(file, kBlock, 8, 0, 0,
                                                                          lend ? file.descriptor() : -1);
    inner->setLendMapped(lend);
    reader = std::make_shared<CountingReader>(std::move(inner));
    cache = std::make_unique<BlockReaderCacheNew>(reader, kChunk);
    cache->setMaxReadAheadBytes(0);
    cache->setReadCompletionHandler(&recorder);
    cache->setDefectHandler(&recorder);
  }
  Files::File file;
  std::shared_ptr<CountingReader> reader;
  Recorder recorder;
  std::unique_ptr<BlockReaderCacheNew> cache;
};

void waitForEviction(BlockReaderCacheNew& cache) { EXPECT_EQ(cache.getChunk(cache.chunkCount()), nullptr); }

}  // namespace

// Ten whole chunks and a last one of three blocks, the third partial: the
// whole ones are lent, the last is read and padded with zeros, and every
// chunk holds, and every report says, what the reading cache gives.
TEST(BlockReaderCacheLendTest, LentChunksHoldAndReportWhatReadChunksDo) {
  TestKit::TempDir dir;
  const auto bytes = pattern(10 * kChunk + 2 * kBlock + 300);
  const std::string path = dir.writeFile("image.bin", bytes);
  FileCache lending(path, true);
  FileCache reading(path, false);
  ASSERT_EQ(lending.cache->chunkCount(), 11u);
  for (std::uint64_t c = 0; c < 11; ++c) {
    lending.cache->setReadPosition(c * kChunk);
    auto lent = lending.cache->getChunk(c);
    auto read = reading.cache->getChunk(c);
    ASSERT_TRUE(lent && read) << c;
    ASSERT_EQ(std::memcmp(lent->data(), read->data(), kChunk), 0) << c;
    const std::size_t inFile = std::min<std::size_t>(kChunk, bytes.size() - c * kChunk);
    ASSERT_EQ(std::memcmp(lent->data(), bytes.data() + c * kChunk, inFile), 0) << c;
  }
  waitForEviction(*lending.cache);
  waitForEviction(*reading.cache);
  EXPECT_EQ(lending.reader->FReads.load(), 1);  // the partial last chunk
  EXPECT_EQ(reading.reader->FReads.load(), 11);
  EXPECT_EQ(lending.recorder.reports(), reading.recorder.reports());
  EXPECT_EQ(lending.recorder.reports().size(), 11u);
  // Lent chunks behind the read position went (unmapped) like read ones.
  EXPECT_LE(lending.cache->chunksInMemory(), 2u);
  auto again = lending.cache->getChunk(3);
  ASSERT_TRUE(again);
  EXPECT_EQ(std::memcmp(again->data(), bytes.data() + 3 * kChunk, kChunk), 0);
}

// The image file is cut short while a chunk of it is lent: its readers see
// zeros past the new end instead of the program dying, the chunk is reported
// as a failed read once, and chunks past the end fail as reads do. (Cut
// inside the chunk's first page: the pages after it fault.)
TEST(BlockReaderCacheLendTest, AFileCutShortUnderALentChunkIsReportedOnce) {
  TestKit::TempDir dir;
  const auto bytes = pattern(8 * kChunk);
  const std::string path = dir.writeFile("image.bin", bytes);
  FileCache lending(path, true);
  {
    auto chunk = lending.cache->getChunk(2);
    ASSERT_TRUE(chunk);
    ASSERT_EQ(::truncate(path.c_str(), 2 * kChunk + 1000), 0);
    std::vector<std::uint8_t> seen(chunk->data(), chunk->data() + kChunk);
    EXPECT_EQ(std::memcmp(seen.data(), bytes.data() + 2 * kChunk, 1000), 0);
    for (std::size_t i = 1000; i < kChunk; ++i) ASSERT_EQ(seen[i], 0) << i;
  }
  EXPECT_EQ(lending.cache->getChunk(5), nullptr);  // read, and short
  { auto back = lending.cache->getChunk(2); }     // from memory: no second report
  EXPECT_EQ(lending.cache->getChunk(6), nullptr);
  waitForEviction(*lending.cache);
  constexpr std::uint32_t n = kBlocksPerChunk;
  const std::vector<Report> expected{
      {false, ErrorCodes::resOK, 2 * n, n},
      {true, ErrorCodes::resIncompleteIO, 2 * n, n},
      {true, ErrorCodes::resUnhandledOSError, 5 * n, n},
      {true, ErrorCodes::resUnhandledOSError, 6 * n, n},
  };
  EXPECT_EQ(lending.recorder.reports(), expected);
  EXPECT_EQ(lending.reader->FReads.load(), 2);
}

}  // namespace BlockReaderCacheLendTestFile

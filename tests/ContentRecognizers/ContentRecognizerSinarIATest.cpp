// Sinar IA images: the size is the farthest block end or the directory's
// end, whichever is larger; ends do not wrap at 4 GiB. No real file exists:
// the images are built here from the layout (header "PWAD", entry count,
// directory offset; 16-byte entries of offset, size and name).
#include "ContentRecognizers/ContentRecognizerSinarIA.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace ContentRecognizerSinarIATestFile {

using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;

namespace {

using TestKit::putLE32;

// A header naming `count` entries at `directory`, and the given entries
// (offset, size) written there; the bytes run to at least `size`.
Bytes sinarIA(std::uint32_t count, std::uint32_t directory, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries,
              std::size_t size = 0) {
  Bytes b{'P', 'W', 'A', 'D'};
  putLE32(b, 4, count);
  putLE32(b, 8, directory);
  if (!entries.empty()) b.resize(std::max<std::size_t>(b.size(), directory + 16 * entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    putLE32(b, directory + 16 * i, entries[i].first);
    putLE32(b, directory + 16 * i + 4, entries[i].second);
    const std::string name = "BLK" + std::to_string(i);
    std::copy(name.begin(), name.end(), b.begin() + static_cast<std::ptrdiff_t>(directory + 16 * i + 8));
  }
  if (b.size() < size) b.resize(size);
  return b;
}

TestKit::RecognizerOutcome recognize(const Bytes& bytes) {
  Utils::MemoryDataView view(bytes);
  return TestKit::runRecognizer(&ContentRecognizerSinarIA::create, view);
}

}  // namespace

TEST(ContentRecognizerSinarIA, ImageAtASectorStartIsFoundWhole) {
  // Header, META and THUMB blocks, the picture, then the directory behind them.
  Bytes file = sinarIA(3, 9000, {{12, 400}, {412, 588}, {1000, 8000}});
  for (std::size_t i = 12; i < 9000; ++i) file[i] = std::uint8_t(i * 7);
  TestKit::ImageBuilder image(64 * 1024);
  image.place(5120, file);
  Utils::MemoryDataView view = image.view();
  const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(&ContentRecognizerSinarIA::create, view, 5120);
  ASSERT_EQ(outcome.files.size(), 1u);
  EXPECT_EQ(outcome.files[0].contentType, "Sinar IA");
  EXPECT_EQ(outcome.files[0].fileType, FileInf::ftIA);
  EXPECT_EQ(image.bytesOf(outcome.files[0]), file);
}

TEST(ContentRecognizerSinarIA, SizeFromTheDirectory) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> thirtyTwo;
  for (std::uint32_t i = 0; i < 32; ++i) thirtyTwo.push_back({4096 * i, 4096});
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint64_t size;  // 0: no file, the candidate is dropped
  };
  const Case cases[] = {
      // The largest end is not the last entry's.
      {"LargestEnd", sinarIA(3, 12, {{12, 16}, {4096, 100000}, {28, 4068}}), 104096},
      {"DirectoryBehindTheLastBlock", sinarIA(3, 200000, {{12, 16}, {4096, 100000}, {28, 4068}}), 200048},
      {"ThirtyTwoEntries", sinarIA(32, 12, thirtyTwo), 32 * 4096},
      // 0xFFFFFFF0 + 0x20 in 32 bits would end at 0x10.
      {"EndBeyond4GiB", sinarIA(2, 12, {{0xFFFFFFF0, 0x20}, {12, 1000}}), 0x100000010},
      {"AllBlocksEmpty", sinarIA(2, 12, {{0, 0}, {0, 0}}), 0},
      // Claimed, then refused by the scan: below 512 bytes.
      {"Small", sinarIA(1, 12, {{28, 272}}), 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestKit::RecognizerOutcome outcome = recognize(c.bytes);
    EXPECT_FALSE(outcome.dataAccessError);
    EXPECT_EQ(outcome.validated, c.size != 0);
    if (c.size != 0) {
      EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{c.size});
    }
  }
}

TEST(ContentRecognizerSinarIA, BadDirectoriesDropTheCandidate) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool dataAccessError;
  };
  const Case cases[] = {
      {"NoEntries", sinarIA(0, 12, {{12, 1000}}), false},
      // No entry is read: the directory offset points far past the data.
      {"ThirtyThreeEntries", sinarIA(33, 0x7FFFFFFF, {}), false},
      {"DirectoryPastTheData", sinarIA(1, 0x7FFFFFFF, {}), true},
      // The second entry is cut short: the first one's end is not kept.
      {"LastEntryCutShort", [] {
         Bytes b = sinarIA(2, 12, {{12, 4000}, {4012, 100}});
         b.resize(12 + 16 + 7);
         return b;
       }(),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestKit::RecognizerOutcome outcome = recognize(c.bytes);
    EXPECT_FALSE(outcome.validated);
    EXPECT_FALSE(outcome.claimed());
    EXPECT_EQ(outcome.dataAccessError, c.dataAccessError);
  }
}

}  // namespace ContentRecognizerSinarIATestFile

// Minolta MRW raws measured from the block header's length and the sensor
// geometry of the first header block; the sum cannot overflow.
#include "ContentRecognizers/ContentRecognizerMinoltaMRW.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <vector>

namespace ContentRecognizerMinoltaMRWTestFile {

using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The size the header of Minolta.mrw gives: 2572 + 8 bytes of header blocks,
// then 2456 rows of 3272 samples of 12 bits. The sample stops after 2596.
constexpr std::uint64_t kMRWSize = 2580 + 2456ull * 3272 * 12 / 8;

// The first 40 bytes of a file: block tag, length L, rows H and samples W at
// 24 and 26, bits B at 32; anything else zero.
Bytes header(std::uint32_t length, std::uint16_t rows, std::uint16_t samples, std::uint8_t bits) {
  Bytes b(40, 0);
  b[1] = 'M';
  b[2] = 'R';
  b[3] = 'M';
  for (int i = 0; i < 4; ++i) b[4 + i] = std::uint8_t(length >> (24 - 8 * i));
  b[24] = std::uint8_t(rows >> 8);
  b[25] = std::uint8_t(rows);
  b[26] = std::uint8_t(samples >> 8);
  b[27] = std::uint8_t(samples);
  b[32] = bits;
  return b;
}

}  // namespace

TEST(ContentRecognizerMinoltaMRW, RealFileCompletedToItsSize) {
  // Completed with random bytes (the image's own) behind the sample's end.
  TestKit::ImageBuilder image(13u << 20);
  image.placeSample(4096, "Minolta.mrw");
  Utils::MemoryDataView view = image.view();
  const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(&ContentRecognizerMinoltaMRW::create, view, 4096);
  ASSERT_EQ(outcome.files.size(), 1u);
  EXPECT_EQ(outcome.files[0].contentType, "Minolta MRW");
  EXPECT_EQ(outcome.files[0].fileType, FileInf::ftMRW);
  EXPECT_EQ(outcome.files[0].extents, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{4096, 4096 + kMRWSize}}));
  // The header blocks (PRD, TTW, WBG, RIF, PAD) reach the raw data at 2580;
  // the raw data is sized from the geometry alone.
  EXPECT_EQ(outcome.verified, std::vector<std::uint64_t>{2580});
}

TEST(ContentRecognizerMinoltaMRW, HeaderBlocksVerifyTheFileUpToWhereTheyBreak) {
  // A block: a zero byte, three capital letters, a big-endian length.
  const auto block = [](const char* tag, std::uint32_t length) {
    Bytes b{0, std::uint8_t(tag[0]), std::uint8_t(tag[1]), std::uint8_t(tag[2])};
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(length >> (24 - 8 * i)));
    b.resize(8 + length, 0x5A);
    return b;
  };
  // Header blocks from 8 to 108: PRD (rows 10, samples 10, 8 bits) and PAD.
  const auto mrw = [&](std::uint32_t headerLength, const Bytes& second) {
    Bytes b = header(headerLength, 10, 10, 8);
    b.resize(8);
    Bytes prd = block("PRD", 24);
    prd[16] = 0;
    prd[17] = 10;
    prd[18] = 0;
    prd[19] = 10;
    prd[24] = 8;
    b.insert(b.end(), prd.begin(), prd.end());
    b.insert(b.end(), second.begin(), second.end());
    b.resize(4096, 0x33);
    return b;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint64_t verified;
  };
  const Case cases[] = {
      {"blocks up to the raw data", mrw(100, block("PAD", 60)), 108},
      {"a block past the raw data's start", mrw(100, block("PAD", 61)), 40},
      {"a tag that is no block", mrw(100, block("P4D", 60)), 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Utils::MemoryDataView view(c.bytes);
    const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(&ContentRecognizerMinoltaMRW::create, view);
    EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{108 + 100});
    EXPECT_EQ(outcome.verified, std::vector<std::uint64_t>{c.verified});
  }
}

TEST(ContentRecognizerMinoltaMRW, SizesFromTheHeader) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint64_t size;
    bool delivered;  // within the type's limits
  };
  const Case cases[] = {
      {"TwelveBitSamples", header(100, 10, 10, 12), 100 + 150 + 8, false},
      {"NoBitsNoData", header(504, 1000, 1000, 0), 512, true},
      {"OneBit", header(600, 1, 1, 1), 600 + 1 + 8, true},
      // Every field at its largest: 64 bits hold it.
      {"Largest", header(0xFFFFFFFF, 0xFFFF, 0xFFFF, 0xFF),
       0xFFFFFFFFull + (0xFFFFull * 0xFFFF * 0xFF + 7) / 8 + 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Utils::MemoryDataView view(c.bytes);
    const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(&ContentRecognizerMinoltaMRW::create, view);
    EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{c.size});
    EXPECT_EQ(outcome.files.size(), c.delivered ? 1u : 0u);
  }
}

TEST(ContentRecognizerMinoltaMRW, ThirtyTwoBytesAreTooFew) {
  // The bits per sample lie at 32.
  const Bytes full = header(504, 10, 10, 12);
  Utils::MemoryDataView view(Bytes(full.begin(), full.begin() + 32));
  const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(&ContentRecognizerMinoltaMRW::create, view);
  EXPECT_TRUE(outcome.dataAccessError);
  EXPECT_FALSE(outcome.claimed());
}

}  // namespace ContentRecognizerMinoltaMRWTestFile

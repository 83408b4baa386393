#include "BlockIO/DataView.h"
#include "BlockIO/MemoryDataView.h"
#include "TestKit/FaultyDataView.h"

#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace DataViewTestFile {

using Utils::DataAccessError;
using Utils::MemoryDataView;

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::vector<std::uint8_t> counting(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return bytes;
}

// The reference every search is held against: first start in [begin, end)
// whose whole pattern lies before min(end, size).
std::int64_t naiveFind(const std::vector<std::uint8_t>& hay, const std::vector<std::uint8_t>& pat,
                       std::uint64_t begin, std::uint64_t end) {
  end = std::min<std::uint64_t>(end, hay.size());
  for (std::uint64_t j = begin; j < end && pat.size() <= end - j; ++j)
    if (pat.empty() || std::memcmp(hay.data() + j, pat.data(), pat.size()) == 0) return static_cast<std::int64_t>(j);
  return -1;
}

}  // namespace

TEST(DataViewTest, LastPartialBlockReadsAsZerosAndBoundsAreExact) {
  // 1,000 bytes in 512-byte blocks: 2 blocks, 1,024 bytes, the last 24 zeros.
  MemoryDataView view(counting(1000), 512);
  EXPECT_EQ(view.blockCount(), 2u);
  EXPECT_EQ(view.byteSize(), 1024u);
  const std::uint8_t* tail = view.data(1000, 24);
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(std::vector<std::uint8_t>(tail, tail + 24), std::vector<std::uint8_t>(24, 0));
  EXPECT_EQ(view.data(1000, 25), nullptr);
  EXPECT_EQ(view.data(1024, 1), nullptr);
  EXPECT_EQ(view.data(999, 1)[0], static_cast<std::uint8_t>(999 * 7 + 1));
}

TEST(DataViewTest, TypedReadsThrowWithTheRequestedRange) {
  MemoryDataView view(counting(100));
  struct Case {
    const char* name;
    std::uint64_t offset;
    std::uint32_t count;  // of uint16_t through at/atp
    bool ok;
  };
  const Case cases[] = {
      {"WholeView", 0, 50, true},
      {"EndsAtTheEnd", 98, 1, true},
      {"OneBytePast", 99, 1, false},
      {"StartsAtTheEnd", 100, 1, false},
      // offset + length wraps to a small number: must not be served.
      {"OffsetNearTop", kMax - 1, 2, false},
      {"OffsetAtTop", kMax, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint32_t bytes = c.count * 2;
    if (c.ok) {
      EXPECT_NO_THROW(view.atp<std::uint8_t>(c.offset, bytes));
      continue;
    }
    EXPECT_EQ(view.atpnothrow<std::uint8_t>(c.offset, bytes), nullptr);
    try {
      view.datathrow(c.offset, bytes);
      ADD_FAILURE() << "no exception";
    } catch (const DataAccessError& e) {
      EXPECT_EQ(e.offset(), c.offset);
      EXPECT_EQ(e.length(), bytes);
    }
    if (c.count == 1) {
      try {
        view.at<std::uint16_t>(c.offset);
        ADD_FAILURE() << "no exception from at";
      } catch (const DataAccessError& e) {
        EXPECT_EQ(e.offset(), c.offset);
        EXPECT_EQ(e.length(), 2u);
      }
    }
  }
}

TEST(DataViewTest, CountTimesElementSizeBeyond32BitsFails) {
  struct Wide {
    std::uint8_t bytes[16];
  };
  MemoryDataView view(counting(64));
  // 0x10000000 × 16 wraps to 0 in 32 bits; it must not become an empty, valid read.
  EXPECT_THROW(view.atp<Wide>(0, 0x10000000u), DataAccessError);
  EXPECT_EQ(view.atpnothrow<Wide>(0, 0x10000000u), nullptr);
  EXPECT_NE(view.atpnothrow<Wide>(0, 4), nullptr);
  EXPECT_EQ(view.atpnothrow<Wide>(0, 5), nullptr);
}

TEST(DataViewTest, AtCopiesUnalignedValuesAsStored) {
  MemoryDataView view(std::vector<std::uint8_t>{0xAA, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});
  const std::uint64_t v = view.at<std::uint64_t>(1);
  std::uint8_t raw[8];
  std::memcpy(raw, &v, 8);
  EXPECT_EQ(std::vector<std::uint8_t>(raw, raw + 8), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(DataViewTest, DataAccessErrorTextForm) {
  EXPECT_EQ(DataAccessError(1234567890123ull, 8).toString(), "[1234567890123,8]");
  // Caught as any exception, it still names the range, the widest one too.
  for (const auto& [offset, length] : {std::pair<std::uint64_t, std::uint32_t>{1234567890123ull, 8},
                                       {~std::uint64_t{0}, ~std::uint32_t{0}}}) {
    try {
      throw DataAccessError(offset, length);
    } catch (const std::exception& error) {
      EXPECT_EQ(std::string(error.what()),
                "no data at [" + std::to_string(offset) + "," + std::to_string(length) + "]");
    }
  }
}

TEST(DataViewTest, LinearFindMatchesANaiveSearchAcrossSegments) {
  // Small segments put many windows and boundaries in a small view.
  std::mt19937 rng(7);
  std::vector<std::uint8_t> hay(3000);
  for (auto& b : hay) b = static_cast<std::uint8_t>(rng() % 4);  // dense, many partial matches
  const std::vector<std::vector<std::uint8_t>> patterns = {{1}, {2, 3}, {0, 1, 2, 3}, {3, 3, 3, 3, 3}, {}};
  for (std::uint32_t segment : {16u, 17u, 1000u, 0u}) {
    MemoryDataView view(hay, 1, segment);
    for (int round = 0; round < 400; ++round) {
      const std::uint64_t begin = rng() % 3100;
      const std::uint64_t end = round % 5 == 0 ? kMax : rng() % 3100;
      const auto& pat = patterns[round % patterns.size()];
      std::int64_t expected = naiveFind(hay, pat, begin, end);
      ASSERT_EQ(view.find(pat.data(), static_cast<std::uint32_t>(pat.size()), begin, end), expected)
          << "segment " << segment << " [" << begin << "," << end << ") pattern size " << pat.size();
    }
  }
}

TEST(DataViewTest, LinearFindEdges) {
  std::vector<std::uint8_t> hay(64, 0);
  const std::uint8_t pat[4] = {'m', 'o', 'o', 'v'};
  std::memcpy(hay.data() + 14, pat, 4);  // straddles the 16-byte segment boundary
  MemoryDataView view(hay, 1, 16);
  EXPECT_EQ(view.find(pat, 4, 0, 64), 14);
  EXPECT_EQ(view.find(pat, 4, 0, 18), 14);
  EXPECT_EQ(view.find(pat, 4, 0, 17), -1);  // would end one byte past end
  EXPECT_EQ(view.find(pat, 4, 15, 64), -1);
  EXPECT_EQ(view.find(pat, 4, 30, 20), -1);
  EXPECT_EQ(view.find(pat, 0, 5, 6), 5);
  EXPECT_EQ(view.find(pat, 0, 6, 6), -1);
}

TEST(DataViewTest, LinearFindStopsAtAnUnreadableWindow) {
  std::vector<std::uint8_t> hay(64, 0);
  hay[40] = 'x';
  hay[41] = 'y';
  TestKit::FaultyDataView view(hay, 1, 16);
  const std::uint8_t pat[2] = {'x', 'y'};
  EXPECT_EQ(view.find(pat, 2, 0, 64), 40);
  view.failRange(20, 21);
  EXPECT_EQ(view.find(pat, 2, 0, 64), -1);
  EXPECT_EQ(view.find(pat, 2, 32, 64), 40);
}

}  // namespace DataViewTestFile

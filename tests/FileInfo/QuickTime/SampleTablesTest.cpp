#include "FileInfo/QuickTime/SampleTables.h"

#include "BlockIO/DataAccessError.h"
#include "FileInfo/QuickTime/AtomBytes.h"
#include "TestKit/BorrowedDataView.h"

#include <gtest/gtest.h>

#include <limits>

namespace SampleTablesTestFile {

namespace {

using AtomBytes::be32;
using AtomBytes::be64;
using AtomBytes::Bytes;
using AtomBytes::cat;
using FileInf::ESampleTableRead;

constexpr std::uint32_t kNoCap = std::numeric_limits<std::uint32_t>::max();

// Reads `body` as the whole table, or as `length` bytes of an atom whose body it starts.
template <typename Read>
ESampleTableRead readBody(const Bytes& body, Read read, std::uint64_t length = ~std::uint64_t{0}) {
  TestKit::BorrowedDataView view(body);
  return read(view, std::min<std::uint64_t>(length, body.size()));
}

TEST(SampleTablesTest, SampleSizesOneEachOrOneForAll) {
  FileInf::SampleSizeTable table;
  const Bytes each = cat({be32(0), be32(3), be32(10), be32(20), be32(0x80000000u)});
  ASSERT_EQ(readBody(each, [&](auto& v, auto n) { return FileInf::readSampleSizes(v, 0, n, 3, table); }),
            ESampleTableRead::Read);
  EXPECT_EQ(table.count, 3u);
  EXPECT_EQ(table.sizes, (std::vector<std::uint32_t>{10, 20, 0x80000000u}));
  EXPECT_EQ(table.sizeOf(2), 0x80000000u);

  // One size for every sample: no per-sample entries, so no cap and nothing stored.
  const Bytes fixed = cat({be32(512), be32(4000000000u)});
  ASSERT_EQ(readBody(fixed, [&](auto& v, auto n) { return FileInf::readSampleSizes(v, 0, n, 3, table); }),
            ESampleTableRead::Read);
  EXPECT_EQ(table.count, 4000000000u);
  EXPECT_TRUE(table.sizes.empty());
  EXPECT_EQ(table.sizeOf(3999999999u), 512u);
}

TEST(SampleTablesTest, ChunkOffsetsNarrowAndWide) {
  std::vector<std::uint64_t> offsets;
  const Bytes stco = cat({be32(2), be32(0x1000), be32(0xFFFFFFF0u)});
  ASSERT_EQ(readBody(stco, [&](auto& v, auto n) { return FileInf::readChunkOffsets(v, 0, n, false, kNoCap, offsets); }),
            ESampleTableRead::Read);
  EXPECT_EQ(offsets, (std::vector<std::uint64_t>{0x1000, 0xFFFFFFF0u}));
  const Bytes co64 = cat({be32(2), be64(0x123456789ull), be64(~std::uint64_t{0})});
  ASSERT_EQ(readBody(co64, [&](auto& v, auto n) { return FileInf::readChunkOffsets(v, 0, n, true, kNoCap, offsets); }),
            ESampleTableRead::Read);
  EXPECT_EQ(offsets, (std::vector<std::uint64_t>{0x123456789ull, ~std::uint64_t{0}}));
}

TEST(SampleTablesTest, SampleToChunkRuns) {
  std::vector<FileInf::SampleToChunkRun> runs;
  const Bytes stsc = cat({be32(2), be32(1), be32(4), be32(1), be32(3), be32(2), be32(1)});
  ASSERT_EQ(readBody(stsc, [&](auto& v, auto n) { return FileInf::readSampleToChunk(v, 0, n, 2, runs); }),
            ESampleTableRead::Read);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].firstChunk, 3u);
  EXPECT_EQ(runs[1].samplesPerChunk, 2u);
  EXPECT_EQ(runs[1].descriptionIndex, 1u);
}

// Hostile counts: refused before anything is allocated or read, whether the
// cap or the atom's end is what they pass.
struct RefusedCase {
  const char* name;
  Bytes body;
  std::uint64_t length;  // of the atom's body; the bytes may be fewer
  ESampleTableRead sizes;
  ESampleTableRead runs;
  ESampleTableRead offsets;
};

class SampleTablesRefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(SampleTablesRefusedTest, RefusesBeforeReading) {
  const RefusedCase& c = GetParam();
  FileInf::SampleSizeTable sizes;
  std::vector<FileInf::SampleToChunkRun> runs;
  std::vector<std::uint64_t> offsets;
  constexpr std::uint32_t cap = 1000;
  EXPECT_EQ(readBody(c.body, [&](auto& v, auto) { return FileInf::readSampleSizes(v, 0, c.length, cap, sizes); }),
            c.sizes);
  EXPECT_EQ(readBody(c.body, [&](auto& v, auto) { return FileInf::readSampleToChunk(v, 0, c.length, cap, runs); }),
            c.runs);
  EXPECT_EQ(
      readBody(c.body, [&](auto& v, auto) { return FileInf::readChunkOffsets(v, 0, c.length, true, cap, offsets); }),
      c.offsets);
  if (c.sizes != ESampleTableRead::Read) {
    EXPECT_TRUE(sizes.sizes.empty());
  }
  if (c.runs != ESampleTableRead::Read) {
    EXPECT_TRUE(runs.empty());
  }
  if (c.offsets != ESampleTableRead::Read) {
    EXPECT_TRUE(offsets.empty());
  }
}

constexpr auto kRead = ESampleTableRead::Read;
constexpr auto kTooMany = ESampleTableRead::TooManyEntries;
constexpr auto kLarger = ESampleTableRead::LargerThanAtom;

INSTANTIATE_TEST_SUITE_P(
    Table, SampleTablesRefusedTest,
    testing::Values(
        // No room even for the counts.
        RefusedCase{"EmptyAtom", {}, 0, kLarger, kLarger, kLarger},
        RefusedCase{"ThreeBytes", Bytes(3, 0), 3, kLarger, kLarger, kLarger},
        // The first word is stsz's fixed size (0: one each) and the others' count.
        RefusedCase{"CountsPastTheCap", cat({be32(0), be32(1001)}), 8, kTooMany, kRead, kRead},
        RefusedCase{"LargestCount", cat({be32(0xFFFFFFFFu), be32(0)}), 8, kRead, kTooMany, kTooMany},
        // Under the cap, but the atom ends one byte before the entries do.
        RefusedCase{"SizesOneByteShort", cat({be32(0), be32(2), Bytes(7, 0)}), 15, kLarger, kRead, kRead},
        RefusedCase{"RunsOneByteShort", cat({be32(1), Bytes(11, 0)}), 15, kRead, kLarger, kRead},
        RefusedCase{"OffsetsOneByteShort", cat({be32(2), Bytes(15, 0)}), 19, kRead, kLarger, kLarger},
        // A zero count needs nothing past the counts.
        RefusedCase{"NothingToRead", cat({be32(0), be32(0)}), 8, kRead, kRead, kRead}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(SampleTablesTest, BytesTheViewDoesNotHoldThrow) {
  // The atom claims room for the entries, the view ends first: the read
  // fails like any typed read of a view, and the caller's handler decides.
  const Bytes body = cat({be32(0), be32(3), be32(10)});
  TestKit::BorrowedDataView view(body);
  FileInf::SampleSizeTable table;
  EXPECT_THROW(FileInf::readSampleSizes(view, 0, 20, 3, table), Utils::DataAccessError);
}

}  // namespace

}  // namespace SampleTablesTestFile

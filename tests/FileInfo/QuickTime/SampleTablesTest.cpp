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

// One walk places samples for the recognizer and for reassembly; its rules
// over the edges that hostile or damaged tables reach.
struct PlacementCase {
  const char* FName;
  std::vector<FileInf::SampleToChunkRun> FRuns;
  std::vector<std::uint64_t> FChunks;
  std::vector<std::uint32_t> FSizes;
  FileInf::ESamplePlacement FExpected;
  std::vector<std::uint64_t> FOffsets;  // when placed
};

class SamplePlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(SamplePlacementTest, PlacesOnlyWhatTheTablesAgreeOn) {
  const PlacementCase& c = GetParam();
  std::vector<std::uint64_t> offsets;
  std::vector<std::uint32_t> descriptions;
  const FileInf::SamplePlacementResult result = FileInf::placeSamples(
      c.FRuns, c.FChunks, c.FSizes.size(), [&](std::uint32_t k) { return c.FSizes.at(k); },
      [&](const FileInf::PlacedSample& sample) {
        EXPECT_EQ(sample.index, offsets.size());
        EXPECT_EQ(sample.size, c.FSizes.at(sample.index));
        offsets.push_back(sample.offset);
        descriptions.push_back(sample.descriptionIndex);
      });
  EXPECT_EQ(result.verdict, c.FExpected) << FileInf::samplePlacementName(result.verdict);
  // A refusal visits nothing, not even the samples before the fault.
  EXPECT_EQ(offsets, c.FOffsets);
}

constexpr std::uint64_t kTop = ~std::uint64_t{0};
using FileInf::ESamplePlacement;

INSTANTIATE_TEST_SUITE_P(
    Runs, SamplePlacementTest,
    ::testing::Values(
        //            name                 runs {first chunk, per chunk, description}  chunks  sizes
        PlacementCase{"RunsOfOneAndTwo",
                      {{1, 1, 1}, {3, 2, 2}},
                      {100, 200, 300},
                      {1, 2, 3, 4},
                      ESamplePlacement::Placed,
                      {100, 200, 300, 303}},
        PlacementCase{"LastRunJustPastTheChunks",
                      {{1, 2, 1}, {3, 5, 1}},
                      {100, 200},
                      {7, 8, 9, 10},
                      ESamplePlacement::Placed,
                      {100, 107, 200, 209}},
        PlacementCase{"NoSamplesNoRuns", {}, {}, {}, ESamplePlacement::Placed, {}},
        // The file ends before the chunk: placed as the table says; the
        // callers know the file's end.
        PlacementCase{"ChunkOffsetPastTheFile",
                      {{1, 2, 1}},
                      {kTop - 100},
                      {10, 20},
                      ESamplePlacement::Placed,
                      {kTop - 100, kTop - 90}},
        PlacementCase{
            "SampleEndWraps", {{1, 2, 1}}, {100, kTop - 5}, {10, 4, 4, 4}, ESamplePlacement::SampleEndOverflows, {}},
        PlacementCase{
            "HugeSizeWraps", {{1, 1, 1}}, {kTop - 0xFFFF}, {0xFFFFFFFFu}, ESamplePlacement::SampleEndOverflows, {}},
        PlacementCase{"ZeroSamplesPerChunk",
                      {{1, 1, 1}, {2, 0, 1}, {3, 1, 1}},
                      {10, 20, 30},
                      {1, 2},
                      ESamplePlacement::ZeroSamplesPerChunk,
                      {}},
        PlacementCase{"FirstChunkZero", {{0, 1, 1}}, {10, 20}, {1, 2}, ESamplePlacement::FirstRunNotAtChunkOne, {}},
        PlacementCase{"GapBeforeTheFirstRun", {{2, 1, 1}}, {10, 20}, {1}, ESamplePlacement::FirstRunNotAtChunkOne, {}},
        PlacementCase{"RunsOutOfOrder",
                      {{1, 1, 1}, {3, 1, 1}, {2, 1, 1}},
                      {10, 20, 30},
                      {1, 2, 3},
                      ESamplePlacement::RunsOutOfOrder,
                      {}},
        PlacementCase{"RepeatedFirstChunk", {{1, 1, 1}, {1, 2, 1}}, {10}, {1, 2}, ESamplePlacement::RunsOutOfOrder, {}},
        PlacementCase{"RunReachesPastTheChunks",
                      {{1, 1, 1}, {4, 1, 1}},
                      {10, 20},
                      {1, 2, 3},
                      ESamplePlacement::RunPastChunks,
                      {}},
        PlacementCase{
            "LastRunFarPastTheChunks", {{1, 1, 1}, {9, 1, 1}}, {10, 20}, {1, 2}, ESamplePlacement::RunPastChunks, {}},
        PlacementCase{"NoChunksForTheSamples", {{1, 1, 1}}, {}, {1}, ESamplePlacement::FewerSamplesThanSizes, {}},
        // The last chunk claims more samples than the sizes hold.
        PlacementCase{
            "MoreSamplesThanSizes", {{1, 3, 1}}, {10, 20}, {1, 2, 3, 4, 5}, ESamplePlacement::MoreSamplesThanSizes, {}},
        PlacementCase{
            "FewerSamplesThanSizes", {{1, 2, 1}}, {10}, {1, 2, 3}, ESamplePlacement::FewerSamplesThanSizes, {}},
        // 2^32 - 1 chunks' worth of 2^32 - 1 samples each: counted in 64 bits, refused at once.
        PlacementCase{"BillionsOfSamplesClaimed",
                      {{1, 0xFFFFFFFFu, 1}},
                      std::vector<std::uint64_t>(3, 10),
                      {1},
                      ESamplePlacement::MoreSamplesThanSizes,
                      {}}),
    [](const auto& i) { return std::string(i.param.FName); });

TEST(SampleTablesTest, PlacementGivesDescriptionsAndWhereItStopped) {
  const std::vector<FileInf::SampleToChunkRun> runs{{1, 1, 7}, {2, 1, 9}};
  const std::vector<std::uint64_t> chunks{40, 80};
  std::vector<std::uint32_t> descriptions;
  const auto placed = FileInf::placeSamples(
      runs, chunks, 2, [](std::uint32_t) { return 4u; },
      [&](const FileInf::PlacedSample& s) { descriptions.push_back(s.descriptionIndex); });
  EXPECT_EQ(placed.verdict, ESamplePlacement::Placed);
  EXPECT_EQ(descriptions, (std::vector<std::uint32_t>{7, 9}));

  const std::vector<FileInf::SampleToChunkRun> past{{1, 1, 1}, {2, 1, 1}, {5, 1, 1}};
  const auto refused = FileInf::placeSamples(
      past, chunks, 3, [](std::uint32_t) { return 4u; }, [](const FileInf::PlacedSample&) { ADD_FAILURE(); });
  EXPECT_EQ(refused.verdict, ESamplePlacement::RunPastChunks);
  EXPECT_EQ(refused.run, 1u);
  EXPECT_EQ(refused.chunk, 2u);
  EXPECT_EQ(refused.samples, 1u);
}

}  // namespace

}  // namespace SampleTablesTestFile

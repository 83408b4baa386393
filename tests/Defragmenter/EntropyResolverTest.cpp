// Placing movable gaps by the byte entropy of the data around them.
#include "Defragmenter/EntropyResolver.h"

#include "BlockIO/ExtentList.h"
#include "BlockIO/ExtentSet.h"
#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/FileLayout.h"
#include "Foundation/Log.h"
#include "TestKit/FaultyDataView.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace EntropyResolverTestFile {

using namespace ContentRecognition;
using Stat = EntropyResolver::EntropyValueStat;

namespace {

constexpr std::uint64_t B = 16384;
constexpr std::uint8_t kResolved = 0, kImproved = 1, kError = 2;

// One block of 16 KiB per character: 'D' the file's own data (every byte
// value equally often: entropy 8), 'F' foreign data (zeros: entropy 0).
// Data bytes follow their view offset, so pieces of whole 256-byte runs
// taken anywhere keep entropy 8.
std::vector<std::uint8_t> blocks(const std::string& kinds) {
  std::vector<std::uint8_t> bytes(kinds.size() * B, 0);
  for (std::size_t k = 0; k < kinds.size(); ++k)
    if (kinds[k] == 'D')
      for (std::size_t i = k * B; i < (k + 1) * B; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

// A section over the whole view of `totalBlocks` holding one gap of
// `gapBlocks` blocks whose start may lie in [begin, begin + movability].
FileLayoutSection sectionWithGap(std::uint64_t totalBlocks, std::uint64_t gapBlocks, std::uint64_t begin,
                                 std::uint64_t movability) {
  FileLayoutSection s = FileLayoutSection::createWithGaps(0, totalBlocks * B, 0, (totalBlocks - gapBlocks) * B);
  EXPECT_TRUE(s.addGap(FileLayoutSectionGap(gapBlocks * B, begin, begin + movability)));
  return s;
}

FileLayout layoutOf(const FileLayoutSection& section) {
  FileLayout layout;
  layout.appendSection(section);
  return layout;
}

const FileLayoutSectionGap& onlyGap(const FileLayout& layout) { return *layout.section(0).begin(); }

bool anyMessageContains(const TestKit::LogCapture& capture, const std::string& text) {
  for (const std::string& m : capture.messages())
    if (m.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(EntropyResolver, StatisticOfPrefixEntropies) {
  const Stat three = Stat::of({7.0, 7.2, 7.6});
  EXPECT_DOUBLE_EQ(three.Min, 7.0);
  EXPECT_DOUBLE_EQ(three.Max, 7.6);
  EXPECT_NEAR(three.Mean, 7.2666666, 1e-6);
  EXPECT_NEAR(three.MaxDeviation, 0.3333333, 1e-6);
  EXPECT_NEAR(three.MinAcceptable, 6.6333333, 1e-6);
  EXPECT_NEAR(three.MaxAcceptable, 7.9666666, 1e-6);
  EXPECT_TRUE(three.accepts(three.MaxAcceptable));
  EXPECT_TRUE(three.accepts(three.MinAcceptable));
  EXPECT_FALSE(three.accepts(std::nextafter(three.MaxAcceptable, 9.0)));
  EXPECT_FALSE(three.accepts(std::numeric_limits<double>::quiet_NaN()));

  const Stat equal = Stat::of({5.5, 5.5, 5.5});
  EXPECT_EQ(equal.MaxDeviation, 0.0);
  EXPECT_TRUE(equal.accepts(5.5));
  EXPECT_FALSE(equal.accepts(std::nextafter(5.5, 6.0)));

  const Stat empty = Stat::of({});
  EXPECT_EQ(empty.Min, 0.0);
  EXPECT_EQ(empty.MaxAcceptable, 0.0);
}

// 8 blocks of data, then a window; the gap is taken from the first run of
// foreign blocks exactly as long as the gap.
TEST(EntropyResolver, PlacesTheGapOnTheFirstForeignRunOfItsLength) {
  struct Case {
    const char* name;
    std::string window;
    std::uint64_t gapBlocks;
    std::uint8_t result;
    std::uint64_t placedBlock;  // in the window, when placed
  };
  const Case cases[] = {
      {"in, out, in", "DFD", 1, kResolved, 1},
      {"runs of 1 then 2, gap of 2", "FDFF", 2, kResolved, 2},
      {"only a run of 3, gap of 2", "DFFFD", 2, kImproved, 0},
      {"run ending at the window's end", "DDF", 1, kResolved, 2},
      {"two runs of the gap's length", "FDF", 1, kResolved, 0},
      {"no foreign block", "DDD", 1, kImproved, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string kinds = "DDDDDDDD" + c.window + "D";
    Utils::MemoryDataView view(blocks(kinds));
    const FileLayout input =
        layoutOf(sectionWithGap(kinds.size(), c.gapBlocks, 8 * B, (c.window.size() - c.gapBlocks) * B));
    FileLayout output;
    EntropyResolver resolver(view);
    ASSERT_EQ(resolver.resolve(input, output), c.result);
    ASSERT_EQ(output.sectionCount(), 1u);
    const FileLayoutSectionGap& gap = onlyGap(output);
    EXPECT_EQ(gap.length(), c.gapBlocks * B);
    if (c.result == kResolved) {
      EXPECT_TRUE(gap.fixed());
      EXPECT_EQ(gap.offsetPossibilityBegin(), (8 + c.placedBlock) * B);
      EXPECT_TRUE(output.isComplete());
    } else {
      EXPECT_EQ(gap, onlyGap(input));  // carried over unchanged
    }
  }
}

// Files nobody here wrote: gzip data and JPEG scan data, with one or two
// blocks of plain text written between their 16 KiB blocks.
TEST(EntropyResolver, FindsTextInterleavedWithCompressedData) {
  const std::vector<std::uint8_t> text = TestKit::readFileBytes(TestKit::fixturePath("defrag/changelog-head.txt"));
  const std::vector<std::uint8_t> gz = TestKit::readFileBytes(TestKit::fixturePath("defrag/changelog-head.gz"));
  const std::vector<std::uint8_t> jpeg = TestKit::readFileBytes(TestKit::fixturePath("defrag/plasma.jpg"));
  ASSERT_GE(text.size(), 2 * B);
  // The scan data begins after the start-of-scan segment.
  std::size_t sos = 0;
  while (sos + 3 < jpeg.size() && !(jpeg[sos] == 0xFF && jpeg[sos + 1] == 0xDA)) ++sos;
  ASSERT_LT(sos + 3, jpeg.size());
  const std::size_t scanStart = sos + 2 + jpeg[sos + 2] * 256 + jpeg[sos + 3];
  ASSERT_LT(scanStart, jpeg.size());
  const std::vector<std::uint8_t> scan(jpeg.begin() + static_cast<std::ptrdiff_t>(scanStart), jpeg.end());

  struct Case {
    const char* name;
    const std::vector<std::uint8_t>* data;
    std::uint64_t gapBlocks;
    std::uint64_t placedBlock;  // in the window of 2 + gapBlocks blocks
  };
  const Case cases[] = {
      {"gzip, text first in the window", &gz, 1, 0},   {"gzip, text in the middle", &gz, 1, 1},
      {"gzip, text last in the window", &gz, 1, 2},    {"gzip, two blocks of text", &gz, 2, 1},
      {"jpeg, text first in the window", &scan, 1, 0}, {"jpeg, text in the middle", &scan, 1, 1},
      {"jpeg, text last in the window", &scan, 1, 2},  {"jpeg, two blocks of text", &scan, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(c.data->size(), 6 * B);
    // 4 blocks of the file, then the window: 2 more of the file and the text.
    std::vector<std::uint8_t> bytes;
    std::uint64_t fileBlock = 0;
    auto appendFile = [&] {
      bytes.insert(bytes.end(), c.data->begin() + fileBlock * B, c.data->begin() + (fileBlock + 1) * B);
      ++fileBlock;
    };
    for (int i = 0; i < 4; ++i) appendFile();
    for (std::uint64_t w = 0; w < 2 + c.gapBlocks; ++w) {
      if (w == c.placedBlock) bytes.insert(bytes.end(), text.begin(), text.begin() + c.gapBlocks * B);
      if (w < c.placedBlock || w >= c.placedBlock + c.gapBlocks) appendFile();
    }
    ASSERT_EQ(bytes.size(), (6 + c.gapBlocks) * B);

    Utils::MemoryDataView view(bytes);
    FileLayout output;
    EntropyResolver resolver(view);
    ASSERT_EQ(resolver.resolve(layoutOf(sectionWithGap(6 + c.gapBlocks, c.gapBlocks, 4 * B, 2 * B)), output),
              kResolved);
    EXPECT_EQ(onlyGap(output).offsetPossibilityBegin(), (4 + c.placedBlock) * B);
    // The rebuilt file is the data without the text.
    Utils::ExtentList extents;
    output.extents(0, extents);
    std::vector<std::uint8_t> rebuilt;
    for (const Utils::Extent& e : extents)
      rebuilt.insert(rebuilt.end(), bytes.begin() + e.begin(), bytes.begin() + e.end());
    ASSERT_EQ(rebuilt.size(), 6 * B);
    EXPECT_TRUE(std::equal(rebuilt.begin(), rebuilt.end(), c.data->begin()));
  }
}

// The prefix has at least 8 blocks, as many as the window when the data
// allows, never more than the data before the gap holds; its first block
// is the first read.
TEST(EntropyResolver, PrefixLengthFollowsTheWindowAndTheData) {
  struct Case {
    const char* name;
    std::uint64_t dataBlocks;
    std::uint64_t windowBlocks;
    std::uint64_t prefixBlocks;
  };
  const Case cases[] = {
      {"window 4, data 30", 30, 4, 8}, {"window 20, data 30", 30, 20, 20}, {"window 20, data 5", 5, 20, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string kinds = std::string(c.dataBlocks, 'D') + std::string(c.windowBlocks, 'D');
    TestKit::FaultyDataView view(blocks(kinds));
    FileLayout output;
    EntropyResolver resolver(view);
    EXPECT_EQ(resolver.resolve(layoutOf(sectionWithGap(kinds.size(), 1, c.dataBlocks * B, (c.windowBlocks - 1) * B)),
                               output),
              kImproved);
    ASSERT_EQ(view.reads(), c.prefixBlocks + c.windowBlocks);
    EXPECT_EQ(view.requests().front().first, (c.dataBlocks - c.prefixBlocks) * B);
  }
}

// Prefix blocks are counted in the file's own data: a fixed gap before the
// movable one is stepped over, even when blocks straddle it.
TEST(EntropyResolver, PrefixSkipsEarlierGaps) {
  // Data, a fixed foreign run of one block at 2.5B, data to 9B, window [9B, 12B).
  std::vector<std::uint8_t> bytes = blocks("DDDDDDDDDDFDD");
  std::fill(bytes.begin() + 2 * B + B / 2, bytes.begin() + 3 * B + B / 2, 0);
  for (std::size_t i = 3 * B + B / 2; i < 4 * B; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  Utils::MemoryDataView view(bytes);
  FileLayoutSection s = FileLayoutSection::createWithGaps(0, 13 * B, 0, 11 * B);
  ASSERT_TRUE(s.addGap(FileLayoutSectionGap(B, 2 * B + B / 2, 2 * B + B / 2)));
  ASSERT_TRUE(s.addGap(FileLayoutSectionGap(B, 9 * B, 11 * B)));
  FileLayout output;
  EntropyResolver resolver(view);
  ASSERT_EQ(resolver.resolve(layoutOf(s), output), kResolved);
  const FileLayoutSection& out = output.section(0);
  ASSERT_EQ(out.gapCount(), 2u);
  EXPECT_EQ(*out.begin(), *s.begin());  // the fixed gap is copied
  EXPECT_EQ(out.gapsBack().offsetPossibilityBegin(), 10 * B);
  EXPECT_TRUE(out.gapsBack().fixed());
}

TEST(EntropyResolver, SectionsWithoutMovableGapsAreCopied) {
  Utils::MemoryDataView view(blocks("DD"));
  FileLayout input;
  input.appendSection(FileLayoutSection::createFromSourceExtent(0, 100));
  FileLayoutSection fixed = FileLayoutSection::createWithGaps(200, 300, 100, 50);
  ASSERT_TRUE(fixed.addGap(FileLayoutSectionGap(50, 220, 220)));
  input.appendSection(fixed);
  FileLayout output;
  EntropyResolver resolver(view);
  ASSERT_EQ(resolver.resolve(input, output), kResolved);
  ASSERT_EQ(output.sectionCount(), 2u);
  EXPECT_EQ(output.section(0).sourceEnd(), 100u);
  EXPECT_EQ(*output.section(1).begin(), *fixed.begin());
}

TEST(EntropyResolver, GapsThatCannotBeEvaluated) {
  struct Case {
    const char* name;
    FileLayoutSectionGap gap;
    std::uint8_t result;
    const char* message;
  };
  const Case cases[] = {
      {"length not a multiple of the block", FileLayoutSectionGap(20000, 8 * B, 9 * B), kError,
       "Gap not divisible by block size. "},
      {"movability not a multiple of the block", FileLayoutSectionGap(B, 8 * B, 8 * B + 20000), kError,
       "Gap Movability not divisble by block size. "},
      {"only 2 whole blocks of data before it", FileLayoutSectionGap(B, 2 * B + 100, 3 * B + 100), kImproved,
       "Not enough prefix blocks for entropy evaluation. "},
      // A window of 2 GiB would stall the scan: not read at all.
      {"window beyond the bound", FileLayoutSectionGap(B, 8 * B, 8 * B + 0x80000000), kImproved,
       "Gap window too large for entropy evaluation. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestKit::FaultyDataView view(blocks("DDDDDDDDDFDD"));
    FileLayoutSection s = FileLayoutSection::createWithGaps(0, 0x100000000, 0, 0x100000000 - c.gap.length());
    ASSERT_TRUE(s.addGap(c.gap));
    TestKit::LogCapture capture;
    FileLayout output;
    EntropyResolver resolver(view);
    EXPECT_EQ(resolver.resolve(layoutOf(s), output), c.result);
    EXPECT_TRUE(anyMessageContains(capture, c.message));
    if (c.result == kImproved) {
      EXPECT_EQ(onlyGap(output), c.gap);
      if (c.message[0] == 'G') { EXPECT_EQ(view.reads(), 0u); }
    } else {
      EXPECT_EQ(output.sectionCount(), 0u);
    }
  }
}

TEST(EntropyResolver, ReadFailuresFailTheWholeLayout) {
  struct Case {
    const char* name;
    std::uint64_t failBlock;
    const char* message;
  };
  const Case cases[] = {{"prefix block", 3, "Could not read prefix data block. "},
                        {"window block", 9, "Could not read gap block data. "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestKit::FaultyDataView view(blocks("DDDDDDDDDFDD"));
    view.failRange(c.failBlock * B + 5, c.failBlock * B + 6);
    FileLayout input = layoutOf(sectionWithGap(12, 1, 8 * B, 2 * B));
    input.appendSection(sectionWithGap(12, 1, 8 * B, 2 * B));
    TestKit::LogCapture capture;
    FileLayout output;
    EntropyResolver resolver(view);
    EXPECT_EQ(resolver.resolve(input, output), kError);
    EXPECT_EQ(output.sectionCount(), 0u);
    EXPECT_TRUE(anyMessageContains(capture, c.message));
  }
}

TEST(EntropyResolver, FillBufferNeedsABufferOfTheExtentsSize) {
  TestKit::FaultyDataView view(blocks("DDD"));
  EntropyResolver resolver(view);
  Utils::ExtentSet extents;
  extents.insert(10, 20);
  extents.insert(B - 5, 2 * B + 5);  // read in pieces of at most 16 KiB
  std::vector<std::uint8_t> buffer(10 + B + 10);
  ASSERT_TRUE(resolver.fillBuffer(buffer, extents));
  EXPECT_EQ(buffer[0], 10);
  EXPECT_EQ(buffer[10], static_cast<std::uint8_t>(B - 5));
  for (const auto& [offset, length] : view.requests()) EXPECT_LE(length, B);

  TestKit::LogCapture capture;
  std::vector<std::uint8_t> small(5);
  EXPECT_FALSE(resolver.fillBuffer(small, extents));
  EXPECT_TRUE(anyMessageContains(capture, "Buffer not sized to match extents. "));
}

// The resolved section keeps the input's span and the alignment that
// narrowed its gaps; a section it cannot span is an error, not a section
// that has lost its bytes.
TEST(EntropyResolver, ResolvedSectionKeepsSpanAndAlignment) {
  Utils::MemoryDataView view(blocks("DDDDDDDDDDDD"));
  FileLayoutSection s = FileLayoutSection::createWithGaps(0, 12 * B, 7, 11 * B);
  ASSERT_TRUE(s.addGap(FileLayoutSectionGap(B, 8 * B, 10 * B)));
  s.setGapAlignment(4096);
  FileLayoutSection out;
  EntropyResolver resolver(view);
  ASSERT_EQ(resolver.resolveSection(s, out), kImproved);  // window of 12 blocks of 4 KiB, all in range
  EXPECT_EQ(out.sourceBegin(), 0u);
  EXPECT_EQ(out.sourceEnd(), 12 * B);
  EXPECT_EQ(out.parentBegin(), 7u);
  EXPECT_EQ(out.logicalLength(), 11 * B);
  EXPECT_EQ(out.gapAlignment(), 4096u);
  EXPECT_EQ(out.permutationCount(), s.permutationCount());

  FileLayoutSection open = FileLayoutSection::createWithUnknownSourceEnd(0, 0, 11 * B);
  ASSERT_TRUE(open.addGap(FileLayoutSectionGap(B, 8 * B, 10 * B)));
  TestKit::LogCapture capture;
  FileLayout output;
  EXPECT_EQ(resolver.resolve(layoutOf(open), output), kError);
}

TEST(EntropyResolver, VerboseTracesShowTheEntropies) {
  const int saved = Log::globalLevel;
  Log::globalLevel = Log::llTrace;
  Utils::MemoryDataView view(blocks("DDDDDDDDDFDD"));
  TestKit::LogCapture capture;
  FileLayout output;
  EntropyResolver resolver(view);
  resolver.resolve(layoutOf(sectionWithGap(12, 1, 8 * B, 2 * B)), output);
  EXPECT_FALSE(anyMessageContains(capture, "Prefix entropy: "));
  resolver.setVerboseDebug(true);
  FileLayout again;
  resolver.resolve(layoutOf(sectionWithGap(12, 1, 8 * B, 2 * B)), again);
  Log::globalLevel = saved;
  EXPECT_TRUE(anyMessageContains(capture, "Prefix entropy: PrefixEntropyValues="));
  EXPECT_TRUE(anyMessageContains(capture, "Gap entropy: GapEntropyValues="));
  EXPECT_TRUE(anyMessageContains(
      capture, "Defined gap from entropy: Gap=[FileLayoutSectionGap: Length=0x4000 Offset=0x24000]"));
}

}  // namespace EntropyResolverTestFile

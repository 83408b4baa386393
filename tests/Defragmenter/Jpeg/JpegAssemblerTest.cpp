// The assembler over real JPEGs: whole files, files with blocks of foreign
// data inside their scan (the gap search of the scan segment), and files whose
// images follow each other.

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/DefragBlockSize.h"
#include "Defragmenter/Jpeg/Impl/JpegAssembler.h"
#include "Defragmenter/Jpeg/Impl/JpegContainer.h"
#include "Defragmenter/Jpeg/Impl/JpegFile.h"
#include "Defragmenter/Jpeg/Impl/Segment.h"
#include "Defragmenter/Jpeg/JpegAssemblyKit.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace ContentRecognition::Jpeg {

namespace JpegAssemblerTestFile {
namespace {

using namespace JpegTest;

constexpr std::uint64_t kMaxGap = 0x40000000;
constexpr std::size_t kUnit = 16384;
const char* const kText = "defrag/changelog-head.txt";
const char* const kCompressed = "defrag/changelog-head.gz";

std::shared_ptr<JpegFile> assemble(const Bytes& bytes, std::uint64_t maxGap = kMaxGap, bool verbose = false,
                                   DefragBlockSize unit = DefragBlockSize(kUnit)) {
  Utils::MemoryDataView view(bytes);
  JpegAssembler assembler(view, unit);
  assembler.setVerboseDebug(verbose);
  assembler.setMaxGapLength(maxGap);
  return assembler.assembleFile(0);
}

struct GapAt {
  std::uint64_t FBegin;
  std::uint64_t FLength;
  bool operator==(const GapAt&) const = default;
};

std::vector<GapAt> gapsOf(const FileLayout& layout) {
  std::vector<GapAt> out;
  for (std::size_t i = 0; i < layout.sectionCount(); ++i)
    for (const FileLayoutSectionGap& gap : layout.section(i)) out.push_back({gap.offsetPossibilityBegin(), gap.length()});
  return out;
}

TEST(JpegAssemblerTest, WholeFilesAreReadToTheirEnd) {
  const char* files[] = {"jpeg/baseline.jpg", "jpeg/optimize.jpg", "jpeg/restart.jpg", "jpeg/sample1x1.jpg",
                         "jpeg/gray.jpg", "defrag/plasma.jpg"};
  for (const char* name : files) {
    SCOPED_TRACE(name);
    const Bytes bytes = fixture(name);
    Bytes padded = bytes;
    padded.resize(bytes.size() + 5000, 0x55);  // whatever follows is not read
    const auto file = assemble(padded);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->isFragmented());
    EXPECT_EQ(file->containers().size(), 1u);
    const FileLayout layout = file->layout();
    EXPECT_EQ(layout.logicalLength(), bytes.size());
    EXPECT_EQ(rebuilt(padded, layout), bytes);
  }
}

// A run of foreign bytes from the middle of a fixture, where a JPEG's scan
// data is; zero bytes without a fixture (freed space that was wiped).
struct Piece {
  const char* FFixture;  // nullptr: zeros
  std::size_t FLength;
};

// Pieces put in, side by side, before offset FAt of the original file.
struct Insertion {
  std::size_t FAt;
  std::vector<Piece> FPieces;
};

struct InsertCase {
  const char* FName;
  const char* FFile;
  std::vector<Insertion> FInsertions;  // ascending
};

class JpegGapSearchTest : public ::testing::TestWithParam<InsertCase> {};

// Foreign blocks put in at unit boundaries of the resulting file are found
// exactly where they were put, and the layout rebuilds the original bytes.
TEST_P(JpegGapSearchTest, FindsTheBlocksWhereTheyWerePut) {
  const InsertCase& c = GetParam();
  const Bytes original = fixture(c.FFile);
  Bytes damaged = original;
  std::vector<GapAt> expected;
  std::size_t shift = 0;
  for (const Insertion& insertion : c.FInsertions) {
    const std::size_t at = insertion.FAt + shift;
    Bytes foreign;
    for (const Piece& piece : insertion.FPieces) {
      const Bytes source = piece.FFixture ? fixture(piece.FFixture) : Bytes(1, 0);
      const Bytes run = block(source, source.size() / 2 + shift, piece.FLength);
      foreign.insert(foreign.end(), run.begin(), run.end());
    }
    damaged = inserted(damaged, at, foreign);
    expected.push_back({at, foreign.size()});
    shift += foreign.size();
  }
  TestKit::LogCapture quiet;
  const auto file = assemble(damaged);
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->isFragmented());
  const FileLayout layout = file->layout();
  EXPECT_EQ(gapsOf(layout), expected);
  EXPECT_EQ(rebuilt(damaged, layout), original);
}

INSTANTIATE_TEST_SUITE_P(
    RealFiles, JpegGapSearchTest,
    ::testing::Values(
        InsertCase{"TextBlock", "defrag/plasma.jpg", {{2 * kUnit, {{kText, kUnit}}}}},
        InsertCase{"CompressedBlocks", "defrag/plasma.jpg", {{kUnit, {{kCompressed, 3 * kUnit}}}}},
        InsertCase{"AnotherJpegsScan", "defrag/plasma.jpg", {{3 * kUnit, {{"defrag/gradient.jpg", kUnit}}}}},
        InsertCase{"TwoGaps", "defrag/plasma.jpg",
                   {{kUnit, {{kCompressed, kUnit}}}, {4 * kUnit, {{"jpeg/restart.jpg", 2 * kUnit}}}}},
        InsertCase{"RestartMarkers", "defrag/plasma-restart.jpg", {{2 * kUnit, {{kText, kUnit}}}}},
        // Zero bytes decode as data units under most Huffman tables: decoding
        // fails only in the file's next run, behind the gap, or not at all
        // until data goes on after the last MCU.
        InsertCase{"ZeroBlock", "defrag/plasma.jpg", {{2 * kUnit, {{nullptr, kUnit}}}}},
        InsertCase{"ZeroBlocks", "defrag/plasma.jpg", {{kUnit, {{nullptr, 3 * kUnit}}}}},
        InsertCase{"TextThenZeros", "defrag/plasma.jpg", {{2 * kUnit, {{kText, kUnit / 4}, {nullptr, 3 * kUnit / 4}}}}},
        InsertCase{"ZeroBlockRestartMarkers", "defrag/plasma-restart.jpg", {{kUnit, {{nullptr, kUnit}}}}},
        InsertCase{"RestartMarkersTwoGaps", "defrag/plasma-restart.jpg",
                   {{kUnit, {{kCompressed, 2 * kUnit}}}, {3 * kUnit, {{kText, kUnit}}}}},
        // The first trial size passes on the other scan's data, which fails
        // in the next unit: the gap found first grows to take it.
        InsertCase{"GapContinuesTheLast", "defrag/gradient.jpg",
                   {{kUnit, {{kCompressed, kUnit}, {"defrag/gradient.jpg", kUnit / 2}, {kCompressed, kUnit / 2}}}}}),
    [](const auto& info) { return std::string(info.param.FName); });

// At 4 KiB units (a file system of 4 KiB clusters): clusters of another
// small file with zeros after it (its slack) or wiped clusters between runs
// of a picture, and a second gap of text behind one: each gap is found where
// it was put. Zeros, and the short text before them, decode as data units;
// decoding fails only well behind them.
TEST(JpegAssemblerTest, FindsGapsOfSlackAndWipedClustersAt4KiBUnits) {
  constexpr std::size_t kCluster = 4096;
  Bytes fontRun = sample("Font.afm");
  fontRun.resize(kCluster, 0);
  const Bytes text = block(fixture(kText), 0, kCluster);
  struct Case {
    const char* FName;
    std::vector<std::pair<std::size_t, Bytes>> FInserts;  // ascending, at offsets of the original
  };
  const Case cases[] = {
      {"FontAndSlack", {{8 * kCluster, fontRun}}},
      {"WipedCluster", {{8 * kCluster, Bytes(kCluster, 0)}}},
      {"TwoWipedClusters", {{12 * kCluster, Bytes(2 * kCluster, 0)}}},
      {"FontAndSlackThenText", {{8 * kCluster, fontRun}, {16 * kCluster, text}}},
  };
  const Bytes original = fixture("defrag/plasma.jpg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    Bytes damaged = original;
    std::vector<GapAt> expected;
    std::size_t shift = 0;
    for (const auto& [at, foreign] : c.FInserts) {
      damaged = inserted(damaged, at + shift, foreign);
      expected.push_back({at + shift, foreign.size()});
      shift += foreign.size();
    }
    TestKit::LogCapture quiet;
    const auto file = assemble(damaged, kMaxGap, false, DefragBlockSize(kCluster));
    ASSERT_TRUE(file);
    const FileLayout layout = file->layout();
    EXPECT_EQ(gapsOf(layout), expected);
    EXPECT_EQ(rebuilt(damaged, layout), original);
  }
}

// A damaged or unusual file: no file, and the line that says why.
struct RefusalCase {
  const char* FName;
  std::function<Bytes()> FMake;
  std::uint64_t FMaxGap;
  const char* FLine;
};

class JpegRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(JpegRefusalTest, NoFileAndTheReason) {
  const RefusalCase& c = GetParam();
  const Bytes bytes = c.FMake();
  TestKit::LogCapture capture;
  EXPECT_FALSE(assemble(bytes, c.FMaxGap));
  EXPECT_EQ(countLines(capture, c.FLine), 1u);
  EXPECT_EQ(countLines(capture, "Assembly end, failure: "), 1u);
}

Bytes baseline() { return fixture("jpeg/baseline.jpg"); }
Bytes plasmaWithText() { return inserted(fixture("defrag/plasma.jpg"), 2 * kUnit, block(fixture(kText), 0, kUnit)); }

Bytes patched(Bytes bytes, std::size_t at, std::vector<std::uint8_t> with) {
  std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JpegRefusalTest,
    ::testing::Values(
        RefusalCase{"GapBelowOneUnit", plasmaWithText, kUnit - 1, "Failing: Could not parse MCU. "},
        RefusalCase{"GapOfOneUnit", plasmaWithText, kUnit, "Failing: Could not find gap. "},
        RefusalCase{"BreakInsideTheFirstMcu",
                    [] {
                      // The scan data starts 10 bytes before the unit boundary.
                      const Bytes plasma = fixture("defrag/plasma.jpg");
                      const Bytes padded = withComment(plasma, kUnit - 10 - scanDataBegin(plasma));
                      return inserted(padded, kUnit, block(fixture(kText), 0, kUnit));
                    },
                    kMaxGap, "Failing: Could not find gap. "},
        RefusalCase{"EoiBeforeTheLastMcu",
                    [] {
                      Bytes cut = fixture("defrag/plasma.jpg");
                      cut.resize(50000);
                      cut.insert(cut.end(), {0xFF, 0xD9});
                      return cut;
                    },
                    kMaxGap, "Failing: Could not find gap. "},
        RefusalCase{"ProgressiveFrame", [] { return fixture("jpeg/progressive.jpg"); }, kMaxGap,
                    "Failing: Not a sequential Huffman-coded frame. "},
        RefusalCase{"SecondScan",
                    [] {
                      const Bytes b = baseline();
                      const std::size_t sos = segmentAt(b, 0xDA);
                      const Bytes scan(b.begin() + static_cast<std::ptrdiff_t>(sos), b.end() - 2);
                      return inserted(b, b.size() - 2, scan);
                    },
                    kMaxGap, "Attempt to append second SOS"},
        RefusalCase{"RestartMarkerBetweenSegments",
                    [] { return inserted(baseline(), segmentAt(baseline(), 0xDB), {0xFF, 0xD0}); }, kMaxGap,
                    "Invalid marker RST0(0xD0)"},
        RefusalCase{"StuffedByteBetweenSegments",
                    [] { return inserted(baseline(), segmentAt(baseline(), 0xDB), {0xFF, 0x00}); }, kMaxGap,
                    "Failing: Expected marker. "},
        RefusalCase{"CutBetweenSegments",
                    [] {
                      Bytes cut = baseline();
                      cut.resize(segmentAt(cut, 0xC0));
                      return cut;
                    },
                    kMaxGap, "Invalid marker "},
        RefusalCase{"ApplicationSegmentOfLengthZero",
                    [] { return patched(baseline(), segmentAt(baseline(), 0xE0) + 2, {0, 0}); }, kMaxGap,
                    "Failing: Expected EOI marker at end of file"},
        RefusalCase{"ZeroSamplingFactors",
                    [] {
                      const Bytes b = baseline();
                      const std::size_t sof = segmentAt(b, 0xC0);
                      return patched(b, sof + 10, {1, 0x00, 0, 2, 0x00, 1, 3, 0x00, 1});
                    },
                    kMaxGap, "Failing: Scan has no MCU size. "},
        RefusalCase{"ScanWithoutComponents",
                    [] { return patched(baseline(), segmentAt(baseline(), 0xDA) + 4, {0}); }, kMaxGap,
                    "Failing: Scan has no MCU size. "},
        RefusalCase{"DcTableSelectorAboveThree",
                    [] { return patched(baseline(), segmentAt(baseline(), 0xDA) + 6, {0x40}); }, kMaxGap,
                    "Failing: DC table not found in DHT. "},
        RefusalCase{"FrameOf65535Squared",
                    [] { return patched(baseline(), segmentAt(baseline(), 0xC0) + 5, {0xFF, 0xFF, 0xFF, 0xFF}); },
                    kMaxGap, "Failing: Could not find gap. "}),
    [](const auto& info) { return std::string(info.param.FName); });

// Images back to back: one that follows directly, off the 4096-byte grid, is
// part of the file; one on the grid is a file of its own.
TEST(JpegAssemblerTest, ImageAfterTheEoiJoinsTheFileOnlyOffTheGrid) {
  struct Case {
    std::size_t FSecondAt;
    std::size_t FContainers;
  };
  for (const Case c : {Case{10000, 2}, Case{12288, 1}}) {
    SCOPED_TRACE(c.FSecondAt);
    const Bytes first = withComment(baseline(), c.FSecondAt - baseline().size());
    const Bytes second = fixture("jpeg/gray.jpg");
    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    TestKit::LogCapture quiet;
    const auto file = assemble(both);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->containers().size(), c.FContainers);
    const FileLayout layout = file->layout();
    const Bytes expected = c.FContainers == 2 ? both : first;
    EXPECT_EQ(layout.logicalLength(), expected.size());
    EXPECT_EQ(rebuilt(both, layout), expected);
    if (c.FContainers == 2) {
      EXPECT_EQ(file->containers()[1]->parentBegin(), c.FSecondAt);
    }
  }
}

}  // namespace
}  // namespace JpegAssemblerTestFile

}  // namespace ContentRecognition::Jpeg

// The contract of reassembly handlers and analyzers that the manager relies on.
#include "Defragmenter/DefragContentAnalyzer.h"

#include "BlockIO/Extent.h"
#include "BlockIO/MemoryDataView.h"
#include "DefragFakes.h"
#include "Defragmenter/DefragManager.h"
#include "Foundation/Log.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace DefragContentAnalyzerTestFile {

using namespace ContentRecognition;
using namespace DefragFakes;

namespace {

constexpr std::uint64_t B = 16384;

// A layout of one section [0, 6B) with gaps of one block movable over
// [B, 2B] and [4B, 5B].
FileLayout twoOpenGaps() {
  FileLayoutSection s = FileLayoutSection::createWithGaps(0, 6 * B, 0, 4 * B);
  EXPECT_TRUE(s.addGap(FileLayoutSectionGap(B, B, 2 * B)));
  EXPECT_TRUE(s.addGap(FileLayoutSectionGap(B, 4 * B, 5 * B)));
  FileLayout layout;
  layout.appendSection(s);
  return layout;
}

}  // namespace

TEST(DefragContentHandler, MaxGapLengthIsRoundedDownTo4096) {
  Utils::MemoryDataView view(std::vector<std::uint8_t>(16));
  std::vector<std::string> events;
  DefragManager manager(view, {}, DefragBlockSize());
  FakeHandler handler(manager, "FAKE", {}, events);
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {
      {5000, 4096}, {4095, 0}, {0x2000000000, 0x2000000000}, {~std::uint64_t{0}, ~std::uint64_t{0xFFF}}};
  for (const auto& [value, expected] : cases) {
    handler.setMaxGapLength(value);
    EXPECT_EQ(handler.maxGapLength(), expected) << value;
  }
}

TEST(DefragContentAnalyzer, ViewRunsFromThePositionToTheDeviceEnd) {
  std::vector<std::uint8_t> bytes(1000);
  bytes[999] = 0xAB;
  Utils::MemoryDataView device(bytes);
  FakeAnalyzer last(device, 999, 0x5000, DefragBlockSize(), Script());
  EXPECT_EQ(last.byteSize(), 1u);
  EXPECT_EQ(last.beginOffset(), 999u);
  EXPECT_EQ(last.absoluteOffset(0), 999u);
  ASSERT_NE(last.data(0, 1), nullptr);
  EXPECT_EQ(*last.data(0, 1), 0xAB);
  EXPECT_EQ(last.data(0, 2), nullptr);
  EXPECT_EQ(last.maxGapLength(), 0x5000u);  // stored as given

  FakeAnalyzer beyond(device, 2000, 0, DefragBlockSize(), Script());
  EXPECT_EQ(beyond.byteSize(), 0u);
}

TEST(DefragContentAnalyzer, ApplyAllocationAnswersUnchangedImprovedOrComplete) {
  std::vector<std::uint8_t> bytes(10 * B);
  Utils::MemoryDataView device(bytes);
  FakeAnalyzer analyzer(device, 0, 0, DefragBlockSize(), Script{1, twoOpenGaps()});
  ASSERT_EQ(analyzer.assembleFile(), 1);

  struct Step {
    const char* name;
    Utils::Extent relative;
    std::uint8_t expected;
  };
  const Step steps[] = {
      {"empty extent", {}, 2},
      {"overlapping no section", {7 * B, 8 * B}, 2},
      {"inside the span, pinning nothing", {3 * B, 4 * B}, 2},
      {"pinning the first gap", {2 * B, 3 * B}, 1},
      {"pinning the last open gap", {4 * B, 5 * B}, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const bool wasComplete = analyzer.layout().isComplete();
    EXPECT_EQ(analyzer.applyAllocation(step.relative), step.expected);
    if (step.expected == 2) { EXPECT_EQ(analyzer.layout().isComplete(), wasComplete); }
  }
  EXPECT_TRUE(analyzer.layout().isComplete());
}

TEST(DefragContentAnalyzer, FallbackAndAdoptedLayouts) {
  std::vector<std::uint8_t> bytes(10 * B);
  Utils::MemoryDataView device(bytes);
  FakeAnalyzer analyzer(device, 0, 0, DefragBlockSize(), Script{1, twoOpenGaps()});
  analyzer.assembleFile();
  analyzer.resolveFallback();
  ASSERT_TRUE(analyzer.layout().isComplete());
  Utils::ExtentList extents;
  analyzer.layout().extents(0, extents);
  EXPECT_EQ(extents.size(), 3u);  // gaps at B and 4B

  analyzer.adoptLayout(FileLayout());
  EXPECT_EQ(analyzer.layout().sectionCount(), 0u);
}

TEST(DefragContentAnalyzer, DumpShowsTheLayoutAfterTheView) {
  std::vector<std::uint8_t> bytes(10 * B);
  Utils::MemoryDataView device(bytes);
  FakeAnalyzer analyzer(device, 0, 0, DefragBlockSize(), Script{1, twoOpenGaps()});
  analyzer.assembleFile();
  TestKit::LogCapture capture;
  LOGG_ERROR << analyzer;
  const std::string text = capture.messages().at(0);
  EXPECT_NE(text.find("FakeAnalyzer"), std::string::npos) << text;
  EXPECT_NE(text.find("Layout=[FileLayout: SourceBegin=0 SourceEnd="), std::string::npos) << text;
}

}  // namespace DefragContentAnalyzerTestFile

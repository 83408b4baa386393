// The ordering rules of an image's segment list and the lookups the scan
// segment relies on.

#include "Defragmenter/Jpeg/Impl/JpegContainer.h"
#include "Defragmenter/Jpeg/Impl/JpegFile.h"
#include "Defragmenter/Jpeg/Impl/JpegMarkers.h"
#include "Defragmenter/Jpeg/Impl/Segment.h"
#include "Defragmenter/Jpeg/Impl/SegmentDHT.h"
#include "Defragmenter/Jpeg/Impl/SegmentSOF.h"
#include "Defragmenter/Jpeg/Impl/SegmentSOS.h"
#include "Defragmenter/Jpeg/JpegTestKit.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ContentRecognition::Jpeg {

namespace JpegContainerTestFile {
namespace {

// A segment of the class the assembler gives the marker, 2 bytes for SOI and
// EOI and 10 for the others, placed after what the container holds.
std::shared_ptr<Segment> segmentFor(std::uint8_t marker, const JpegContainer& container, std::uint64_t source) {
  const std::uint64_t parent = container.parentEnd();
  if (marker == 0xD8) return std::make_shared<SegmentSOI>(parent, source);
  if (marker == 0xD9) return std::make_shared<SegmentEOI>(parent, source);
  if (isSofMarker(marker)) return std::make_shared<SegmentSOF>(marker, parent, source, 8);
  if (marker == 0xC4) return std::make_shared<SegmentDHT>(parent, source, 8);
  if (marker == 0xDA) return std::make_shared<SegmentSOS>(parent, source, DefragBlockSize());
  return std::make_shared<SegmentGeneric>(marker, parent, source, 8);
}

struct OrderCase {
  const char* FName;
  std::vector<std::uint8_t> FMarkers;
  std::size_t FAccepted;  // the rest is refused from this index on
  const char* FLine;      // written for the first refusal
};

class JpegContainerOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(JpegContainerOrderTest, RefusesWhatWouldMakeTheImageIllFormed) {
  const OrderCase& c = GetParam();
  TestKit::LogCapture capture;
  JpegContainer container(100);
  std::uint64_t source = 0;
  std::size_t accepted = 0;
  for (const std::uint8_t marker : c.FMarkers) {
    const auto segment = segmentFor(marker, container, source);
    const std::size_t before = container.segmentCount();
    if (container.appendSegment(segment)) {
      ++accepted;
      source += 10;
    } else {
      EXPECT_EQ(container.segmentCount(), before);
    }
  }
  EXPECT_EQ(accepted, c.FAccepted);
  if (c.FLine[0] != '\0') {
    EXPECT_EQ(JpegTest::countLines(capture, c.FLine), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, JpegContainerOrderTest,
    ::testing::Values(
        OrderCase{"SoiThenEoi", {0xD8, 0xD9}, 2, ""},
        OrderCase{"TableBeforeSoi", {0xDB}, 0, "Attempt to append segment before SOI"},
        OrderCase{"SecondFrameHeader", {0xD8, 0xC0, 0xC2}, 2, "Attempt to append second SOF"},
        OrderCase{"JpegLsFrameCountsAsFrameHeader", {0xD8, 0xF7, 0xC0}, 2, "Attempt to append second SOF"},
        OrderCase{"SecondScan", {0xD8, 0xC0, 0xDA, 0xDA}, 3, "Attempt to append second SOS"},
        OrderCase{"SecondSoi", {0xD8, 0xDB, 0xD8}, 2, "Attempt to append second SOI"},
        OrderCase{"SoiAfterEoi", {0xD8, 0xD9, 0xD8}, 2, "Attempt to append segment after EOI"},
        OrderCase{"TablesBeforeAndAfterTheFrame", {0xD8, 0xC4, 0xDB, 0xC0, 0xC4, 0xDB, 0xDA, 0xC4, 0xD9}, 9, ""}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(JpegContainerTest, LookupsFollowFileOrder) {
  JpegContainer container(0);
  std::vector<std::shared_ptr<Segment>> dhts;
  std::uint64_t source = 0;
  for (const std::uint8_t marker : {0xD8, 0xC4, 0xDB, 0xC1, 0xC4, 0xC4}) {
    auto segment = segmentFor(marker, container, source);
    source += 10;
    if (marker == 0xC4) dhts.push_back(segment);
    ASSERT_TRUE(container.appendSegment(segment));
  }
  EXPECT_EQ(container.findDHT(0), dhts[0]);
  EXPECT_EQ(container.findDHT(1), dhts[1]);
  EXPECT_EQ(container.findDHT(2), dhts[2]);
  EXPECT_FALSE(container.findDHT(3));
  ASSERT_TRUE(container.findSOF());
  EXPECT_EQ(container.findSOF()->marker(), 0xC1);
  EXPECT_FALSE(findSOS(container));
  EXPECT_EQ(container.parentEnd(), 2u + 5 * 10);
}

TEST(JpegContainerTest, EmptyImageAndFileEndWhereTheyBegin) {
  EXPECT_EQ(JpegContainer(1234).parentEnd(), 1234u);
  EXPECT_EQ(JpegFile().parentEnd(), 0u);

  // SOI and EOI alone: a complete image of 4 bytes.
  auto container = std::make_shared<JpegContainer>(0);
  ASSERT_TRUE(container->appendSegment(segmentFor(0xD8, *container, 0)));
  ASSERT_TRUE(container->appendSegment(segmentFor(0xD9, *container, 2)));
  JpegFile file;
  file.appendContainer(container);
  const FileLayout layout = file.layout();
  EXPECT_EQ(layout.sectionCount(), 2u);
  EXPECT_EQ(layout.logicalLength(), 4u);
  EXPECT_EQ(layout.sourceEnd(), 4u);
}

}  // namespace
}  // namespace JpegContainerTestFile

}  // namespace ContentRecognition::Jpeg

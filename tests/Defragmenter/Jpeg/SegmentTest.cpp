#include "Defragmenter/Jpeg/Impl/Segment.h"

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/Jpeg/Impl/JpegByteStream.h"
#include "Defragmenter/Jpeg/Impl/JpegContainer.h"
#include "Defragmenter/Jpeg/JpegTestKit.h"
#include "Foundation/Log.h"

#include <gtest/gtest.h>

#include <memory>

namespace ContentRecognition::Jpeg {

namespace SegmentTestFile {
namespace {

struct SectionCase {
  const char* FName;
  std::shared_ptr<Segment> FSegment;
  std::uint8_t FMarker;
  std::uint64_t FSourceBegin;
  std::uint64_t FSourceEnd;
  std::uint64_t FParentBegin;
};

TEST(SegmentTest, SectionCoversMarkerLengthFieldAndPayload) {
  const SectionCase cases[] = {
      {"SOI", std::make_shared<SegmentSOI>(0, 0), 0xD8, 0, 2, 0},
      {"EOI", std::make_shared<SegmentEOI>(500, 700), 0xD9, 700, 702, 500},
      {"APP1", std::make_shared<SegmentAPP>(0xE1, 2, 2, 0x0010), 0xE1, 2, 20, 2},
      {"DQT", std::make_shared<SegmentDQT>(20, 20, 67), 0xDB, 20, 89, 20},
      {"LengthZero", std::make_shared<SegmentGeneric>(0xFE, 4, 4, 0), 0xFE, 4, 6, 4},
      {"LengthOne", std::make_shared<SegmentGeneric>(0xDD, 4, 4, 1), 0xDD, 4, 7, 4},
      {"LongestLength", std::make_shared<SegmentAPP>(0xE2, 0, 0, 0xFFFF), 0xE2, 0, 0x10001, 0},
  };
  for (const SectionCase& c : cases) {
    SCOPED_TRACE(c.FName);
    const FileLayoutSection& s = c.FSegment->section();
    EXPECT_EQ(c.FSegment->marker(), c.FMarker);
    EXPECT_EQ(s.sourceBegin(), c.FSourceBegin);
    EXPECT_EQ(s.sourceEnd(), c.FSourceEnd);
    EXPECT_EQ(s.parentBegin(), c.FParentBegin);
    EXPECT_EQ(s.logicalLength(), c.FSourceEnd - c.FSourceBegin);
    EXPECT_TRUE(s.isContiguous());
  }
}

TEST(SegmentTest, LengthZeroLeavesTheSectionOpenEnded) {
  Segment sos(0xDA, 30, 40, 0);
  EXPECT_EQ(sos.section().sourceBegin(), 40u);
  EXPECT_EQ(sos.section().parentBegin(), 30u);
  EXPECT_EQ(sos.section().sourceEnd(), FileLayoutSection::kUnset);
  EXPECT_EQ(sos.section().logicalLength(), FileLayoutSection::kUnset);
}

TEST(SegmentTest, PlainKindsParseWithoutReading) {
  Utils::MemoryDataView view(JpegTest::Bytes{0xFF, 0xFE, 0x00, 0x00, 0xFF, 0xD9});
  JpegByteStream stream(view, 0, JpegByteStream::kToEnd);
  JpegContainer container(0);
  SegmentGeneric comment(0xFE, 0, 0, 0);
  EXPECT_TRUE(comment.parseSegment(stream, container));
  EXPECT_EQ(stream.position(), 0u);
}

TEST(SegmentTest, LogShowsClassMarkerNameCodeAndSection) {
  TestKit::LogCapture capture;
  const std::shared_ptr<Segment> dqt = std::make_shared<SegmentDQT>(20, 20, 67);
  LOGG_INFO << std::hex << Log::ObjectLogLineLabel("Segment") << dqt;
  ASSERT_EQ(capture.messages().size(), 1u);
  const std::string line = capture.messages().front();
  EXPECT_NE(line.find("SegmentDQT"), std::string::npos) << line;
  EXPECT_NE(line.find("MarkerName=DQT"), std::string::npos) << line;
  EXPECT_NE(line.find("Marker=0xDB"), std::string::npos) << line;
  EXPECT_NE(line.find("Section="), std::string::npos) << line;
}

}  // namespace
}  // namespace SegmentTestFile

}  // namespace ContentRecognition::Jpeg

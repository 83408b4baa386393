#include "Defragmenter/Jpeg/Impl/SegmentSOF.h"

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/Jpeg/Impl/JpegByteStream.h"
#include "Defragmenter/Jpeg/Impl/JpegContainer.h"
#include "Defragmenter/Jpeg/JpegTestKit.h"

#include <gtest/gtest.h>

#include <tuple>

namespace ContentRecognition::Jpeg {

namespace SegmentSOFTestFile {
namespace {

using JpegTest::Bytes;
using JpegTest::countLines;
// (identifier, horizontal, vertical)
using Components = std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>>;

Components componentsOf(const SegmentSOF& sof) {
  Components out;
  for (const auto& [id, info] : sof.components())
    out.emplace_back(id, info.horizontalSamplingFactor, info.verticalSamplingFactor);
  return out;
}

struct FrameCase {
  const char* FName;
  Bytes FBytes;  // from the marker on
  bool FParsed;
  std::uint32_t FLines;
  std::uint32_t FSamplesPerLine;
  Components FComponents;
  const char* FMessage;  // a line logged, or ""
};

class SegmentSOFTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(SegmentSOFTest, ReadsSizeAndSamplingFactors) {
  const FrameCase& c = GetParam();
  // Two bytes before the header, so that the parse must find its own start.
  Bytes bytes{0x00, 0x00};
  bytes.insert(bytes.end(), c.FBytes.begin(), c.FBytes.end());
  Utils::MemoryDataView view(bytes);
  JpegByteStream stream(view, 0, JpegByteStream::kToEnd);
  JpegContainer container(0);
  const auto length = static_cast<std::uint16_t>(c.FBytes[2] << 8 | c.FBytes[3]);
  SegmentSOF sof(c.FBytes[1], 0, 2, length);
  TestKit::LogCapture capture;
  EXPECT_EQ(sof.parseSegment(stream, container), c.FParsed);
  EXPECT_EQ(sof.numberOfLines(), c.FLines);
  EXPECT_EQ(sof.samplesPerLine(), c.FSamplesPerLine);
  EXPECT_EQ(componentsOf(sof), c.FComponents);
  if (*c.FMessage != '\0') {
    EXPECT_EQ(countLines(capture, c.FMessage), 1u) << c.FMessage;
  } else {
    EXPECT_TRUE(capture.messages().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SegmentSOFTest,
    ::testing::Values(
        //         marker      length  P  lines     samples   Nf  id HV  Tq
        FrameCase{"ThreeComponents",
                  {0xFF, 0xC0, 0x00, 0x11, 8, 0x00, 0x10, 0x00, 0x20, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1},
                  true, 16, 32, {{1, 2, 2}, {2, 1, 1}, {3, 1, 1}}, ""},
        FrameCase{"Progressive",
                  {0xFF, 0xC2, 0x00, 0x11, 8, 0x00, 0x10, 0x00, 0x20, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1},
                  true, 16, 32, {{1, 2, 2}, {2, 1, 1}, {3, 1, 1}}, ""},
        FrameCase{"JpegLs",
                  {0xFF, 0xF7, 0x00, 0x0B, 8, 0x00, 0x10, 0x00, 0x20, 1, 1, 0x11, 0},
                  true, 16, 32, {{1, 1, 1}}, ""},
        FrameCase{"RepeatedIdentifier",
                  {0xFF, 0xC0, 0x00, 0x11, 8, 0x00, 0x10, 0x00, 0x20, 3, 1, 0x22, 0, 2, 0x11, 1, 1, 0x11, 1},
                  false, 16, 32, {{1, 2, 2}, {2, 1, 1}}, "Failing: Already have component. ComponentId=0x1"},
        FrameCase{"NoComponent",
                  {0xFF, 0xC0, 0x00, 0x08, 8, 0x00, 0x10, 0x00, 0x20, 0},
                  true, 16, 32, {}, ""},
        FrameCase{"ZeroSizeAndSamplingFactors",
                  {0xFF, 0xC0, 0x00, 0x0B, 8, 0x00, 0x00, 0x00, 0x00, 1, 1, 0x00, 0},
                  true, 0, 0, {{1, 0, 0}}, ""},
        // The component entries are read from the bytes that follow all the same.
        FrameCase{"LengthFieldTooShort",
                  {0xFF, 0xC0, 0x00, 0x08, 8, 0xFF, 0xFF, 0xFF, 0xFF, 2, 1, 0xFF, 0, 2, 0x11, 1},
                  true, 0xFFFF, 0xFFFF, {{1, 15, 15}, {2, 1, 1}}, ""},
        FrameCase{"HeaderCutShort",
                  {0xFF, 0xC0, 0x00, 0x11, 8, 0x00, 0x10, 0x00},
                  false, 0, 0, {}, "Failing: Could not read from stream. Stream="},
        FrameCase{"ComponentEntryCutShort",
                  {0xFF, 0xC0, 0x00, 0x11, 8, 0x00, 0x10, 0x00, 0x20, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11},
                  false, 16, 32, {{1, 2, 2}, {2, 1, 1}}, "Failing: Could not read from stream. Stream="}),
    [](const auto& info) { return std::string(info.param.FName); });

}  // namespace
}  // namespace SegmentSOFTestFile

}  // namespace ContentRecognition::Jpeg

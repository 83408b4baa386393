// The segments of real JPEGs (camera files and cjpeg output) against what
// djpeg's marker trace says of them (tests/fixtures/jpeg/expected.tsv, made
// by tools/fixtures/make-jpeg-fixtures.sh).

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/Jpeg/Impl/JpegByteStream.h"
#include "Defragmenter/Jpeg/Impl/JpegContainer.h"
#include "Defragmenter/Jpeg/Impl/SegmentSOF.h"
#include "Defragmenter/Jpeg/JpegTestKit.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace ContentRecognition::Jpeg {
namespace {

using JpegTest::Bytes;

struct Expected {
  std::string FFile;
  std::string FFrameMarker;  // "0xc0"
  std::uint32_t FWidth = 0;
  std::uint32_t FHeight = 0;
  std::string FComponents;  // "1:2x2,2:1x1,3:1x1"
  std::string FTables;      // "0x00,0x10,0x01,0x11"
};

std::vector<Expected> readExpected() {
  const std::string path = TestKit::fixturePath("jpeg/expected.tsv");
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << "missing fixture " << path;
  std::vector<Expected> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Expected e;
    std::string width, height;
    std::getline(fields, e.FFile, '\t');
    std::getline(fields, e.FFrameMarker, '\t');
    std::getline(fields, width, '\t');
    std::getline(fields, height, '\t');
    std::getline(fields, e.FComponents, '\t');
    std::getline(fields, e.FTables, '\t');
    e.FWidth = static_cast<std::uint32_t>(std::stoul(width));
    e.FHeight = static_cast<std::uint32_t>(std::stoul(height));
    out.push_back(e);
  }
  return out;
}

Bytes readJpeg(const std::string& file) {
  const std::string prefix = "samples/";
  if (file.rfind(prefix, 0) == 0) return TestKit::readFileBytes(TestKit::samplePath(file.substr(prefix.size())));
  return TestKit::readFileBytes(TestKit::fixturePath("jpeg/" + file));
}

std::string hexByte(std::uint8_t value) {
  static const char digits[] = "0123456789abcdef";
  return std::string("0x") + digits[value >> 4] + digits[value & 0x0F];
}

TEST(JpegRealFilesTest, FrameHeadersMatchDjpeg) {
  const std::vector<Expected> expected = readExpected();
  ASSERT_GE(expected.size(), 6u + 40u);
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.FFile);
    Utils::MemoryDataView view(readJpeg(e.FFile));
    JpegByteStream stream(view, 0, JpegByteStream::kToEnd);
    const auto segments = JpegTest::walkSegments(stream);
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(segments.back().FMarker, 0xD9);
    JpegContainer container(0);
    int frames = 0;
    for (const JpegTest::SegmentAt& s : segments) {
      if (!isSofMarker(s.FMarker)) continue;
      ++frames;
      EXPECT_EQ(hexByte(s.FMarker), e.FFrameMarker);
      SegmentSOF sof(s.FMarker, s.FBegin, s.FBegin, s.FLength);
      ASSERT_TRUE(sof.parseSegment(stream, container));
      EXPECT_EQ(sof.samplesPerLine(), e.FWidth);
      EXPECT_EQ(sof.numberOfLines(), e.FHeight);
      std::string components;
      for (const auto& [id, info] : sof.components())
        components += (components.empty() ? "" : ",") + std::to_string(id) + ":" +
                      std::to_string(info.horizontalSamplingFactor) + "x" +
                      std::to_string(info.verticalSamplingFactor);
      EXPECT_EQ(components, e.FComponents);
    }
    EXPECT_EQ(frames, 1);
  }
}

}  // namespace
}  // namespace ContentRecognition::Jpeg

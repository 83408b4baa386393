// JPEGs without a more specific header: a Huffman table or application
// segment first, application segments stepped over, the first end marker
// from there (within 32 MiB) ends the file.
#include "ContentRecognizers/ContentRecognizerGenericJPEG.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/ByteConcat.h"
#include "TestKit/GeneratedDataView.h"
#include "TestKit/JpegBytes.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ContentRecognizerGenericJPEGTestFile {

using namespace ContentRecognition;
using TestKit::JpegBytes;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint64_t kMaxSize = 0x2000000;

TestKit::RecognizerOutcome recognize(const Bytes& bytes) {
  Utils::MemoryDataView view(bytes);
  return TestKit::runRecognizer(&ContentRecognizerGenericJPEG::create, view);
}

}  // namespace

TEST(ContentRecognizerGenericJPEG, EndsAtTheFirstEndMarkerBehindTheApplicationSegments) {
  const Bytes soi{0xFF, 0xD8};
  const Bytes thumbnail = JpegBytes().soi().picture(50).bytes();  // with its own FF D9
  const Bytes app1 = JpegBytes::segmentBytes(0xE1, Bytes{'E', 'x', 'i', 'f', 0, 0} + thumbnail);
  const Bytes app2 = JpegBytes::segmentBytes(0xE2, Bytes(30, 0x22));
  const Bytes dqt = JpegBytes::segmentBytes(0xDB, Bytes(65, 1));
  const Bytes dht = JpegBytes::segmentBytes(0xC4, Bytes(29, 0));
  const Bytes rest = JpegBytes().frame().scan(600).eoi().bytes();
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint64_t size;  // 0: no file
  };
  const Case cases[] = {
      // The thumbnail's end marker lies inside APP1 and is not taken.
      {"ExifThenTables", soi + app1 + app2 + dqt + rest, (soi + app1 + app2 + dqt + rest).size()},
      {"HuffmanTableFirst", soi + dht + app2 + rest, (soi + dht + app2 + rest).size()},
      {"QuantizationTableFirst", soi + dqt + rest, 0},
      {"FrameFirst", soi + JpegBytes().frame().bytes() + rest, 0},
      // Length 0 advances by 2 to the length field itself: code 00 there.
      {"LengthZero", soi + app2 + Bytes{0xFF, 0xE3, 0x00, 0x00} + dqt + rest, 0},
      // Length 1 advances by 3, onto the 01; the code behind it is DB.
      {"LengthOne", soi + app2 + Bytes{0xFF, 0xE3, 0x00, 0x01} + Bytes(dqt.begin() + 1, dqt.end()) + rest,
       (soi + app2).size() + 4 + dqt.size() - 1 + rest.size()},
      // Only the code behind the walk's end is tested, not the byte before it.
      {"WalkEndsOnNonFFBeforeD9", soi + app2 + Bytes{0x12, 0xD9, 0x00, 0x00, 0x55, 0xFF, 0xD9},
       (soi + app2).size() + 7},
      {"WalkEndsOnEndMarker", soi + app2 + Bytes{0xFF, 0xD9, 0x00, 0x00}, (soi + app2).size() + 2},
      {"WalkEndsOnCode00", soi + app2 + Bytes{0xFF, 0x00, 0xFF, 0xD9}, 0},
      {"WalkEndsOnCodeFF", soi + app2 + Bytes{0xFF, 0xFF, 0xFF, 0xD9}, 0},
      {"NoEndMarker", soi + app1 + dqt + JpegBytes().frame().scan(600).bytes() + Bytes(8, 0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestKit::RecognizerOutcome outcome = recognize(c.bytes + Bytes(1024, 0));
    EXPECT_FALSE(outcome.dataAccessError);
    if (c.size == 0) {
      EXPECT_FALSE(outcome.claimed());
      continue;
    }
    ASSERT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{c.size});
    // The scan keeps only files of 512 bytes or more.
    if (c.size >= 512) {
      ASSERT_EQ(outcome.files.size(), 1u);
      EXPECT_EQ(outcome.files[0].fileType, FileInf::ftGenericJPEG);
      EXPECT_EQ(outcome.files[0].contentType, "Generic JPEG");
    } else {
      EXPECT_EQ(outcome.refusedSizes, outcome.reportedSizes);
    }
  }
}

TEST(ContentRecognizerGenericJPEG, HeadersCutByTheDataAreNotRecognized) {
  const Bytes app2 = JpegBytes::segmentBytes(0xE2, Bytes(30, 0x22));
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"FileHeaderOf19Bytes", Bytes{0xFF, 0xD8} + Bytes(app2.begin(), app2.begin() + 17)},
      // Three bytes behind the last application segment.
      {"SegmentHeaderCut", Bytes{0xFF, 0xD8} + app2 + Bytes{0xFF, 0xDB, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestKit::RecognizerOutcome outcome = recognize(c.bytes);
    EXPECT_TRUE(outcome.dataAccessError);
    EXPECT_FALSE(outcome.claimed());
  }
}

TEST(ContentRecognizerGenericJPEG, EverythingHappensWithinTheLargestSize) {
  // SOI, APP2 (34 bytes) and a table, then zeros up to an end marker placed
  // at a chosen offset; and a chain of APP3 segments reaching past 32 MiB.
  constexpr std::uint64_t step = 65537;
  auto pictureWithEndAt = [](std::uint64_t eoi) {
    return [eoi](std::uint64_t x) -> std::uint8_t {
      static const Bytes head = Bytes{0xFF, 0xD8} + JpegBytes::segmentBytes(0xE2, Bytes(30, 0x22)) + Bytes{0xFF, 0xDB};
      if (x < head.size()) return head[x];
      if (x == eoi) return 0xFF;
      if (x == eoi + 1) return 0xD9;
      return 0;
    };
  };
  struct Case {
    const char* name;
    TestKit::GeneratedDataView::ByteAt bytes;
    std::uint64_t size;  // 0: no file
  };
  const Case cases[] = {
      {"EndMarkerEndsAtTheLimit", pictureWithEndAt(kMaxSize - 2), kMaxSize},
      {"EndMarkerStraddlesTheLimit", pictureWithEndAt(kMaxSize - 1), 0},
      {"SegmentsPastTheLimit",
       [](std::uint64_t x) -> std::uint8_t {
         if (x < 2) return x == 0 ? 0xFF : 0xD8;
         static constexpr std::uint8_t head[] = {0xFF, 0xE3, 0xFF, 0xFF};
         const std::uint64_t r = (x - 2) % step;
         return r < 4 ? head[r] : 0;
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestKit::GeneratedDataView view(48u << 20, c.bytes);
    const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(&ContentRecognizerGenericJPEG::create, view);
    // The walk stops at the limit rather than reading on to the data's end.
    EXPECT_FALSE(outcome.dataAccessError);
    if (c.size == 0) {
      EXPECT_FALSE(outcome.claimed());
    } else {
      EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{c.size});
      EXPECT_EQ(outcome.files.size(), 1u);
    }
  }
}

}  // namespace ContentRecognizerGenericJPEGTestFile

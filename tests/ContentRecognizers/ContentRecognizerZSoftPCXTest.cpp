// PCX pictures: the header refuses, the run-length data is counted up to the
// bytes the header promises, a 256-colour palette may follow.
#include "ContentRecognizers/ContentRecognizerZSoftPCX.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/ByteConcat.h"
#include "TestKit/Fixtures.h"
#include "TestKit/GeneratedDataView.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ContentRecognizerZSoftPCXTestFile {

using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct Header {
  std::uint8_t version = 5;
  std::uint8_t encoding = 1;
  std::uint8_t bpp = 8;
  std::uint16_t yMin = 0;
  std::uint16_t yMax = 9;
  std::uint8_t planes = 1;
  std::uint16_t bytesPerLine = 40;

  Bytes bytes() const {
    Bytes b(128, 0);
    b[0] = 0x0A;
    b[1] = version;
    b[2] = encoding;
    b[3] = bpp;
    b[6] = static_cast<std::uint8_t>(yMin), b[7] = static_cast<std::uint8_t>(yMin >> 8);
    b[8] = 39;  // XMax: not read
    b[10] = static_cast<std::uint8_t>(yMax), b[11] = static_cast<std::uint8_t>(yMax >> 8);
    b[65] = planes;
    b[66] = static_cast<std::uint8_t>(bytesPerLine), b[67] = static_cast<std::uint8_t>(bytesPerLine >> 8);
    return b;
  }
};

template <typename Change>
Header with(Change change) {
  Header h;
  change(h);
  return h;
}

// Encoded data giving `count` bytes: runs of 63 (C0|3F, value), then literals.
Bytes runs(std::uint64_t count) {
  Bytes b;
  for (; count >= 63; count -= 63) b = b + Bytes{0xFF, 0x0C};
  for (; count > 0; --count) b.push_back(0x0C);
  return b;
}

Bytes palette() {
  Bytes b{0x0C};
  b.resize(769, 0x77);
  return b;
}

TestKit::RecognizerOutcome recognize(const Bytes& bytes) {
  Utils::MemoryDataView view(bytes);
  return TestKit::runRecognizer(&ContentRecognizerZSoftPCX::create, view);
}

}  // namespace

TEST(ContentRecognizerZSoftPCX, HeaderFieldsRefuse) {
  const Header refused[] = {
      with([](Header& h) { h.version = 1; }),  with([](Header& h) { h.version = 6; }),
      with([](Header& h) { h.encoding = 0; }), with([](Header& h) { h.bpp = 0; }),
      with([](Header& h) { h.bpp = 24; }),     with([](Header& h) { h.planes = 2; }),
      // The last line before the first: no picture, whatever the data.
      with([](Header& h) { h.yMin = 10, h.yMax = 8; }),
  };
  for (const Header& h : refused) {
    const TestKit::RecognizerOutcome outcome = recognize(h.bytes() + runs(400) + palette());
    EXPECT_FALSE(outcome.dataAccessError);
    EXPECT_FALSE(outcome.claimed()) << int(h.version) << " " << int(h.encoding) << " " << int(h.bpp) << " "
                                    << int(h.planes) << " " << h.yMin << "-" << h.yMax;
  }
}

TEST(ContentRecognizerZSoftPCX, CountsTheEncodedBytes) {
  struct Case {
    const char* name;
    Header header;
    Bytes data;          // the encoded data
    bool palette;        // 0x0C and 768 bytes follow, and belong to the picture
    Bytes after = {};    // bytes behind that, not part of the picture
  };
  const Header threePlanes = with([](Header& h) { h.planes = 3; });
  const Header fourBits = with([](Header& h) { h.bpp = 4; });
  const Case cases[] = {
      {"PaletteFollows", Header{}, runs(400), true},
      {"OtherByteFollows", Header{}, runs(400), false, Bytes{0x0D}},
      {"ThreePlanesHaveNoPalette", threePlanes, runs(1200), false, palette()},
      {"FourBitsHaveNoPalette", fourBits, runs(400), false, palette()},
      // Zero-length runs count nothing; a last run may pass the total.
      {"ZeroLengthRuns", Header{}, Bytes{0xC0, 0x01, 0xC0, 0xFF} + runs(399) + Bytes{0xC5, 0x22}, true},
      // A run crosses every line: the total counts, not the lines.
      {"RunsAcrossLines", with([](Header& h) { h.bytesPerLine = 7, h.yMax = 99; }), runs(700), false, Bytes{0x0D}},
      {"NoLines", with([](Header& h) { h.yMin = 10, h.yMax = 9; }), Bytes{}, true},
      {"NoLinesNoPalette", with([](Header& h) { h.yMin = 10, h.yMax = 9; }), Bytes{}, false, Bytes(400, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes picture = c.header.bytes() + c.data + (c.palette ? palette() : Bytes{});
    const TestKit::RecognizerOutcome outcome = recognize(picture + c.after + Bytes(300, 0x0C));
    EXPECT_FALSE(outcome.dataAccessError);
    EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{picture.size()});
  }
}

TEST(ContentRecognizerZSoftPCX, PictureEndingWithTheData) {
  // The data ends with the picture, whether on a 128-byte boundary or not;
  // the palette marker is looked for only where there is a byte.
  for (std::uint64_t count : {256u, 384u, 300u}) {
    SCOPED_TRACE(count);
    const Header h = with([count](Header& x) { x.bytesPerLine = static_cast<std::uint16_t>(count), x.yMax = 0; });
    const Bytes picture = h.bytes() + Bytes(count, 0x05);  // literals only
    const TestKit::RecognizerOutcome outcome = recognize(picture);
    EXPECT_FALSE(outcome.dataAccessError);
    EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{picture.size()});
    // One byte short: the data the header promises is not there.
    const TestKit::RecognizerOutcome cut = recognize(Bytes(picture.begin(), picture.end() - 1));
    EXPECT_TRUE(cut.dataAccessError);
    EXPECT_FALSE(cut.claimed());
  }
  // A palette cut by the end of the data: delivered up to it.
  const Bytes withPalette = Header{}.bytes() + runs(400) + palette();
  const TestKit::RecognizerOutcome cutPalette = recognize(Bytes(withPalette.begin(), withPalette.end() - 100));
  EXPECT_EQ(cutPalette.reportedSizes, std::vector<std::uint64_t>{withPalette.size()});
  ASSERT_EQ(cutPalette.files.size(), 1u);
  EXPECT_EQ(cutPalette.files[0].size(), withPalette.size() - 100);
}

TEST(ContentRecognizerZSoftPCX, WalkEndsAtTheLargestSize) {
  // 4 planes of 65535 bytes over 65536 lines, data of literals only: the
  // walk would need 17 GiB. It stops at 32 MiB.
  const Bytes head = with([](Header& h) { h.planes = 4, h.bytesPerLine = 65535, h.yMin = 0, h.yMax = 65535; }).bytes();
  TestKit::GeneratedDataView view(40u << 20, [&head](std::uint64_t x) -> std::uint8_t {
    return x < head.size() ? head[x] : 0x01;
  });
  const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(&ContentRecognizerZSoftPCX::create, view);
  EXPECT_FALSE(outcome.dataAccessError);
  EXPECT_FALSE(outcome.claimed());
}

TEST(ContentRecognizerZSoftPCX, RealPicturesAreMeasuredToTheirLastByte) {
  for (const char* name : {"palette8.pcx", "planes3.pcx", "mono1.pcx", "netpbm8.pcx"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = TestKit::readFileBytes(TestKit::fixturePath(std::string("recognizers/") + name));
    EXPECT_EQ(recognize(bytes + Bytes(1000, 0x0C)).reportedSizes, std::vector<std::uint64_t>{bytes.size()});
  }
}

}  // namespace ContentRecognizerZSoftPCXTestFile

// The content scan with every registered type over the types sized from a
// header or by their picture parser: icons and cursors, Windows and enhanced
// metafiles, QuickTake pictures, Kodak CommonInfo raws and compiled HTML
// help. The icon is a real file; the others are built here from their header
// layouts, as no real file of them is at hand.
#include "BlockIO/MemoryDataView.h"
#include "ContentRecognizers/ContentRecognizerCHM.h"
#include "ContentRecognizers/ContentRecognizerKodakCommonInfoRAW.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using TestKit::FoundFile;
using TestKit::ImageBuilder;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint64_t kSector = 512;

void putLE16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void putLE32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void putLE64(Bytes& b, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void putBE32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * (3 - i)));
}
void putText(Bytes& b, std::size_t at, const char* text) { std::memcpy(b.data() + at, text, std::strlen(text)); }

// A body of non-zero filler, so that the file's end is not where zeros begin.
Bytes body(std::size_t size) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(0x41 + i % 23);
  return b;
}

Bytes icon() { return TestKit::readFileBytes(TestKit::samplePath("ICO.ico")); }

// The same icon as a cursor: type 2 in the header.
Bytes cursor() {
  Bytes b = icon();
  putLE16(b, 2, 2);
  return b;
}

// Placeable metafile: 22-byte placeable header, then the metafile header
// whose size in 16-bit words is at 28.
Bytes placeableMetafile() {
  Bytes b = body(600);
  putLE32(b, 0, 0x9AC6CDD7);
  putLE16(b, 4, 0);
  putLE16(b, 14, 1440);
  putLE32(b, 16, 0);
  putLE16(b, 22, 1);
  putLE16(b, 24, 9);
  putLE16(b, 26, 0x300);
  putLE32(b, 28, (600 - 22) / 2);
  return b;
}

// Enhanced metafile: the 88-byte header record, " EMF" at 40, the file size at 48.
Bytes enhancedMetafile() {
  Bytes b = body(1000);
  std::memset(b.data(), 0, 88);
  putLE32(b, 0, 1);
  putLE32(b, 4, 88);
  putLE32(b, 40, 0x464D4520);
  putLE32(b, 44, 0x10000);
  putLE32(b, 48, 1000);
  return b;
}

// QuickTake 100: big-endian offset A at 8, the length at A + 8; size A + length + 12.
Bytes quickTake100() {
  Bytes b = body(3012);
  putText(b, 0, "qktk");
  putBE32(b, 8, 1000);
  putBE32(b, 1008, 2000);
  return b;
}

// QuickTake 150: no offset; the marker 7F FF 7F FF between 560 and 576 and the
// length 6 bytes behind it; size length + 700.
Bytes quickTake150() {
  Bytes b = body(2200);
  putText(b, 0, "qktn");
  putBE32(b, 8, 0);
  putBE32(b, 564, 0x7FFF7FFF);
  putBE32(b, 570, 1500);
  return b;
}

// Kodak CommonInfo: size = u16 at 84 + u16 at 88 × u16 at 90.
Bytes kodakCommonInfo(std::uint16_t base, std::uint16_t rowBytes, std::uint16_t rows, std::size_t size) {
  Bytes b = body(size);
  putText(b, 0, "KodakCommonInfo ");
  putLE16(b, 84, base);
  putLE16(b, 88, rowBytes);
  putLE16(b, 90, rows);
  return b;
}

// Compiled HTML help: the first header section at the u64 at 56, the file
// length in its second u64.
Bytes compiledHelp(std::uint64_t section, std::uint64_t length, std::size_t size) {
  Bytes b = body(size);
  putText(b, 0, "ITSF");
  putLE32(b, 4, 3);
  putLE64(b, 56, section);
  if (section <= size && size - section >= 16) putLE64(b, section + 8, length);
  return b;
}

struct Sample {
  const char* name;
  Bytes bytes;
  const char* contentType;
  FileInf::EFileType fileType;
};

std::vector<Sample> samples() {
  return {
      {"icon", icon(), "Windows Icon And Cursor", FileInf::ftICO},
      {"cursor", cursor(), "Windows Icon And Cursor", FileInf::ftCUR},
      // Enhanced metafiles are reported as the type's first file type.
      {"placeable WMF", placeableMetafile(), "Windows MetaFile", FileInf::ftWMF},
      {"EMF", enhancedMetafile(), "Windows MetaFile", FileInf::ftWMF},
      {"QuickTake 100", quickTake100(), "Apple QuickTake", FileInf::ftQTK},
      {"QuickTake 150", quickTake150(), "Apple QuickTake", FileInf::ftQTK},
      {"Kodak CommonInfo", kodakCommonInfo(1000, 16, 64, 2024), "Kodak CommonInfo RAW", FileInf::ftKodakCommonInfoRAW},
      {"CHM", compiledHelp(96, 3000, 3000), "Compiled HTML Help", FileInf::ftCHM},
  };
}

std::uint64_t roundUpToSector(std::uint64_t v) { return (v + kSector - 1) / kSector * kSector; }

}  // namespace

TEST(HeaderSizedPicturesScan, FoundByteExactAtSectorStartsInRandomData) {
  const std::vector<Sample> all = samples();
  ImageBuilder image(64 * 1024);
  std::vector<FoundFile> expected;
  std::uint64_t at = 2 * kSector;
  for (const Sample& s : all) {
    image.place(at, s.bytes);
    expected.push_back({s.contentType, s.fileType, {{at, at + s.bytes.size()}}});
    at = roundUpToSector(at + s.bytes.size()) + 2 * kSector;
  }
  ASSERT_LT(at, image.size());
  Utils::MemoryDataView view = image.view();
  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);
  EXPECT_EQ(outcome.files, expected);
  for (std::size_t i = 0; i < std::min(outcome.files.size(), all.size()); ++i)
    EXPECT_EQ(image.bytesOf(outcome.files[i]), all[i].bytes) << all[i].name;
}

TEST(HeaderSizedPicturesScan, HeaderFieldCases) {
  struct Case {
    const char* name;
    TestKit::RecognizerFactory create;
    Bytes bytes;
    bool dataAccessError;
    std::vector<std::uint64_t> reportedSizes;
  };
  const std::uint64_t wraps = ~std::uint64_t{0} - 3;
  const Case cases[] = {
      {"Kodak 1000 + 256 x 256", &ContentRecognition::ContentRecognizerKodakCommonInfoRAW::create,
       kodakCommonInfo(1000, 256, 256, 600), false, {66536}},
      {"Kodak fields all zero", &ContentRecognition::ContentRecognizerKodakCommonInfoRAW::create,
       kodakCommonInfo(0, 0, 0, 600), false, {}},
      // The product is not cut to 16 bits; the analyzer refuses the size.
      {"Kodak 65535 x 65535", &ContentRecognition::ContentRecognizerKodakCommonInfoRAW::create,
       kodakCommonInfo(7, 65535, 65535, 600), false, {65535ull * 65535ull + 7}},
      {"Kodak too short for its fields", &ContentRecognition::ContentRecognizerKodakCommonInfoRAW::create,
       kodakCommonInfo(1000, 16, 64, 90), true, {}},
      {"CHM section at 96, length 20480", &ContentRecognition::ContentRecognizerCHM::create,
       compiledHelp(96, 20480, 600), false, {20480}},
      {"CHM section behind the view", &ContentRecognition::ContentRecognizerCHM::create,
       compiledHelp(4096, 20480, 600), true, {}},
      // Section + 8 wraps to 4: the length must not be read from the header's start.
      {"CHM section offset wrapping", &ContentRecognition::ContentRecognizerCHM::create,
       compiledHelp(wraps, 20480, 600), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Utils::MemoryDataView view(c.bytes, 1);  // blocks of one byte: the view ends where the bytes do
    const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(c.create, view);
    EXPECT_EQ(outcome.dataAccessError, c.dataAccessError);
    EXPECT_EQ(outcome.reportedSizes, c.reportedSizes);
  }
}

// The content scan with every registered type over the types sized from a
// header or by their picture parser: icons and cursors, Windows and enhanced
// metafiles, QuickTake pictures, Kodak CommonInfo raws and compiled HTML
// help; at sector starts in random data, on a FAT32 volume (some deleted),
// back to back, cut by the end of the image, and damaged. The icons are real
// files (the shared sample, and icotool's under tests/fixtures/pictures); the
// others are built here from their header layouts, as no real file of them
// is at hand.
#include "BlockIO/MemoryDataView.h"
#include "ContentRecognizers/ContentRecognizerAppleQuickTake.h"
#include "ContentRecognizers/ContentRecognizerCHM.h"
#include "ContentRecognizers/ContentRecognizerIconCursor.h"
#include "ContentRecognizers/ContentRecognizerKodakCommonInfoRAW.h"
#include "ContentRecognizers/ContentRecognizerWindowsMetaFile.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/Damage.h"
#include "TestKit/Fixtures.h"
#include "TestKit/RecognizerRun.h"
#include "TestKit/ScanScenarios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace HeaderSizedPicturesScanTestFile {

using TestKit::FoundFile;
using TestKit::KnownFile;
using TestKit::roundUpToSector;
using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint64_t kSector = 512;

using TestKit::putBE32;
using TestKit::putLE16;
using TestKit::putLE32;
using TestKit::putLE64;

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

// Kodak CommonInfo: size = u16 at 84 + u16 at 88 × u16 at 90; a file of
// fewer than 92 bytes keeps what fits of them.
Bytes kodakCommonInfo(std::uint16_t base, std::uint16_t rowBytes, std::uint16_t rows, std::size_t size) {
  Bytes b = body(std::max<std::size_t>(size, 92));
  putText(b, 0, "KodakCommonInfo ");
  putLE16(b, 84, base);
  putLE16(b, 88, rowBytes);
  putLE16(b, 90, rows);
  b.resize(size);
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
  TestKit::RecognizerFactory create;
};

Bytes pictureFixture(const char* name) { return TestKit::readFileBytes(TestKit::fixturePath(std::string("pictures/") + name)); }

std::vector<Sample> samples() {
  return {
      {"icon", icon(), "Windows Icon And Cursor", FileInf::ftICO, &ContentRecognizerIconCursor::create},
      {"cursor", cursor(), "Windows Icon And Cursor", FileInf::ftCUR, &ContentRecognizerIconCursor::create},
      // Enhanced metafiles are reported as the type's first file type.
      {"placeable WMF", placeableMetafile(), "Windows MetaFile", FileInf::ftWMF, &ContentRecognizerWindowsMetaFile::create},
      {"EMF", enhancedMetafile(), "Windows MetaFile", FileInf::ftWMF, &ContentRecognizerWindowsMetaFile::create},
      {"QuickTake 100", quickTake100(), "Apple QuickTake", FileInf::ftQTK, &ContentRecognizerAppleQuickTake::create},
      {"QuickTake 150", quickTake150(), "Apple QuickTake", FileInf::ftQTK, &ContentRecognizerAppleQuickTake::create},
      {"Kodak CommonInfo", kodakCommonInfo(1000, 16, 64, 2024), "Kodak CommonInfo RAW", FileInf::ftKodakCommonInfoRAW,
       &ContentRecognizerKodakCommonInfoRAW::create},
      {"CHM", compiledHelp(96, 3000, 3000), "Compiled HTML Help", FileInf::ftCHM, &ContentRecognizerCHM::create},
  };
}

std::vector<KnownFile> knownSamples() {
  std::vector<KnownFile> files;
  for (Sample& s : samples()) files.push_back({s.name, std::move(s.bytes), s.contentType, s.fileType});
  return files;
}

// The samples and icotool's icon and cursor, as the scan must find them.
std::vector<KnownFile> knownFiles() {
  std::vector<KnownFile> files = knownSamples();
  files.push_back({"two-images.ico", pictureFixture("two-images.ico"), "Windows Icon And Cursor", FileInf::ftICO});
  files.push_back({"pointer.cur", pictureFixture("pointer.cur"), "Windows Icon And Cursor", FileInf::ftCUR});
  return files;
}

const TestKit::JudgedTypes kTheseTypes = {"Windows Icon And Cursor", "Windows MetaFile", "Apple QuickTake",
                                           "Kodak CommonInfo RAW", "Compiled HTML Help"};

}  // namespace

TEST(HeaderSizedPicturesScan, FoundByteExactAtSectorStartsInRandomData) {
  // The built ones and the sample icon.
  TestKit::expectFoundAsLaid(knownSamples(), {.firstSector = 2, .gapSectors = 2, .imageSize = 64 * 1024});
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

TEST(HeaderSizedPicturesScan, FilesOfAFat32VolumeDeletedOrNot) {
  TestKit::expectFoundOnFat32(knownFiles(), kTheseTypes);
}

TEST(HeaderSizedPicturesScan, TwoFilesBackToBack) {
  // The second copy begins at the first sector start behind the first.
  TestKit::expectEachTwiceBackToBack(knownFiles(), {.firstSector = 2});
}

// A size from the header that runs past the end of the image is the file's
// own: what the image holds of it is delivered, cut at its end.
TEST(HeaderSizedPicturesScan, FileCutByTheEndOfTheImage) {
  for (const KnownFile& file : knownFiles()) {
    const std::uint64_t kept = roundUpToSector(file.bytes.size()) - kSector;
    if (kept < 512) continue;  // the types keep nothing below 512 bytes (icons: 32)
    TestKit::expectCutByImageEnd(file, kept, kept, {}, 8 * kSector);
  }
}

// Cut and changed variants: every analysis ends with a file inside the data
// or none, never a crash, a hang or a read outside it (run under the
// sanitizer build too).
TEST(HeaderSizedPicturesScan, DamagedVariants) {
  TestKit::QuietLog quiet;
  TestKit::ScatteredDamage damage(2024);
  for (const Sample& s : samples()) {
    SCOPED_TRACE(s.name);
    const auto exercise = [&](const Bytes& bytes) {
      Utils::MemoryDataView view(bytes, 1);
      const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(s.create, view);
      EXPECT_EQ(outcome.analyzeResult, ErrorCodes::resOK);
      for (const FoundFile& f : outcome.files) EXPECT_LE(f.extents.back().second, bytes.size());
    };
    std::vector<std::size_t> every;
    for (std::size_t c = 0; c <= 128; ++c) every.push_back(c);
    for (std::size_t cut : TestKit::cutOffsets(s.bytes.size(), every, 16)) exercise(TestKit::cutAt(s.bytes, cut));
    // The signatures kept: the scan proposes only candidates whose signature matched.
    TestKit::forEachByteChanged(s.bytes, 4, 128, {0xFF, 0x80, 0x01}, exercise);
    for (int round = 0; round < 100; ++round) exercise(damage.apply(s.bytes, 4, round % 2 ? s.bytes.size() : 124));
    if (HasFailure()) return;
  }
}

}  // namespace HeaderSizedPicturesScanTestFile

// Real camera files cut short or with bytes changed: every parse ends with a
// result, never a crash, a hang or a read outside the data (run this binary
// under the sanitizer build too).

#include "FileInfo/FileIdentification.h"
#include "FileInfo/FileInformation.h"
#include "FileInfo/Jpeg/JPEGParser.h"
#include "FileInfo/Tiff/ExifReader.h"
#include "FileInfo/Tiff/TiffAnalyzer.h"
#include "FileInfo/Tiff/TiffParser.h"

#include "BlockIO/MemoryDataView.h"
#include "Foundation/ByteOrder.h"
#include "TestKit/Damage.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace DamagedPicturesTestFile {

using namespace FileInf;

namespace {

const char* const kSamples[] = {"Canon.jpg",    "Nikon.jpg",  "Olympus.jpg", "Pentax.jpg",    "Sony.jpg",
                                "GPS.jpg",      "ExifTool.jpg", "ExifTool.tif", "GeoTiff.tif", "DNG.dng",
                                "CanonRaw.cr2", "Nikon.nef",  "Panasonic.rw2"};

// Everything this subsystem does with a picture: identification, and the
// TIFF structure with its analysis and metadata at the offset where it lies.
void exercise(const std::vector<std::uint8_t>& bytes) {
  const auto info = getFileInformation(bytes.data(), bytes.size());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->fileSize(), bytes.size());

  Utils::MemoryDataView view(bytes);
  std::uint64_t tiffAt = 0;
  if (!bytes.empty() && bytes[0] == 0xFF) {
    JPEGParser jpeg(view, 0, ~std::uint64_t{0});
    if (failed(jpeg.parse(7)) || jpeg.exifOffset() == 0) return;
    tiffAt = jpeg.exifOffset() + 10;
  }
  TiffParser parser(view, tiffAt);
  if (failed(parser.parse())) return;
  ASSERT_NE(parser.tiff(), nullptr);
  ASSERT_GT(parser.tiff()->ifdcount(), 0u);
  std::optional<TiffAnalyzer> analyzer;
  ASSERT_NO_THROW(analyzer.emplace(parser, true));
  FileInformation record;
  record.clear();
  record.setFileType(analyzer->fileType());
  EXPECT_NO_THROW(readExifInformation(parser, record));
}

// Where IFD0 of the file's TIFF structure lies (after a JPEG's Exif header)
// and how many entries it has.
struct FirstIFD {
  std::size_t at;
  std::size_t entries;
};

FirstIFD firstIFD(const std::vector<std::uint8_t>& bytes) {
  std::size_t origin = 0;
  if (bytes[0] == 0xFF) {
    Utils::MemoryDataView view(bytes);
    JPEGParser jpeg(view, 0, ~std::uint64_t{0});
    EXPECT_TRUE(succeeded(jpeg.parse(7)));
    origin = jpeg.exifOffset() + 10;
  }
  const std::uint8_t* h = bytes.data() + origin;
  const bool little = h[0] == 'I';
  const std::size_t at = origin + (little ? Utils::loadLE32(h + 4) : Utils::loadBE32(h + 4));
  return {at, little ? Utils::loadLE16(&bytes.at(at)) : Utils::loadBE16(&bytes.at(at))};
}

}  // namespace

TEST(DamagedPicturesTest, CutAtManyOffsets) {
  TestKit::QuietLog quiet;
  for (const char* name : kSamples) {
    SCOPED_TRACE(name);
    const auto bytes = TestKit::readFileBytes(TestKit::samplePath(name));
    const std::size_t ifd = firstIFD(bytes).at;
    for (std::size_t cut : TestKit::cutOffsets(bytes.size(),
                                               {0, 1, 2, 3, 4, 7, 8, 15, 16, 17, ifd, ifd + 1, ifd + 2, ifd + 13,
                                                ifd + 100, bytes.size() - 2},
                                               16)) {
      SCOPED_TRACE(cut);
      exercise(TestKit::cutAt(bytes, cut));
    }
  }
}

TEST(DamagedPicturesTest, EveryByteOfTheFirstIFDChanged) {
  TestKit::QuietLog quiet;
  for (const char* name : kSamples) {
    SCOPED_TRACE(name);
    const auto bytes = TestKit::readFileBytes(TestKit::samplePath(name));
    const auto [ifd, entries] = firstIFD(bytes);
    ASSERT_GT(entries, 0u);
    const std::size_t end = ifd + 2 + 12 * std::min<std::size_t>(entries, 64) + 4;
    TestKit::forEachByteChanged(bytes, ifd, end, {0xFF, 0x80, 0x01},
                                [](const std::vector<std::uint8_t>& damaged) { exercise(damaged); });
    if (HasFailure()) return;
  }
}

TEST(DamagedPicturesTest, ScatteredChangesAnywhere) {
  TestKit::QuietLog quiet;
  TestKit::ScatteredDamage damage(12345);
  for (const char* name : kSamples) {
    SCOPED_TRACE(name);
    const auto bytes = TestKit::readFileBytes(TestKit::samplePath(name));
    for (int round = 0; round < 200; ++round) {
      // Mostly the header area, where the structures are.
      exercise(damage.apply(bytes, 0, round % 2 ? bytes.size() : 1024));
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace DamagedPicturesTestFile

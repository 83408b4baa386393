// The content scan with the camera-raw and Photoshop types over real files:
// laid at sector starts in random data, two of a kind back to back, cut by
// the end of the image, and stored (some deleted) on a FAT32 volume made by
// mkfs.vfat and mtools. Every file must come back byte for byte.
//
// Files used and how they were completed:
// - FujiFilm.raf, whole;
// - Photoshop.psd, measured to 17294 bytes (75 bytes of text behind the
//   document belong to no section), and ImageMagick documents
//   (tests/fixtures/recognizers, tools/fixtures/make-raw-fixtures.sh);
// - a raw Photoshop document whose header gives 12582980 bytes, a Sinar CS1
//   size: header built here, image data random;
// - CanonRaw.crw with its raw-data record grown by 1024 bytes (grow-crw.py),
//   found to the end of its root heap (7280 bytes, without the 560 bytes of
//   optional data appended behind it);
// - Minolta.mrw and Panasonic.rw2 are cut short in the samples folder: both
//   are completed here with seeded random bytes to the size their headers
//   give (12056628 and 11743266 bytes);
// - Olympus ORF files made from ImageMagick TIFFs by rewriting their header,
//   and the big-endian TIFF itself, which the TIFF type must get;
// - an NDF file of "NDF0", the Exif block and the JPEG stream of Nikon.jpg;
// - a Sinar IA image built here (no real file exists).
#include "BlockIO/MemoryDataView.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/RecognizerRun.h"
#include "TestKit/ScanScenarios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace RawScanTestFile {

using TestKit::FoundFile;
using TestKit::ImageBuilder;
using TestKit::KnownFile;
using TestKit::roundUpToSector;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint64_t kSector = 512;

const char* const kRAF = "Fujifilm RAF";
const char* const kPSD = "PhotoShop Data";
const char* const kCRW = "Canon CRW";
const char* const kMRW = "Minolta MRW";
const char* const kRW2 = "Panasonic/Leica Raw";
const char* const kORF = "Olympus ORF LSB";
const char* const kNDF = "Nikon NDF";
const char* const kIA = "Sinar IA";
const char* const kTIFF = "Tagged Image File Format";

Bytes sample(const char* name) { return TestKit::readFileBytes(TestKit::samplePath(name)); }
Bytes fixture(const char* name) { return TestKit::readFileBytes(TestKit::fixturePath(std::string("recognizers/") + name)); }

// The bytes followed by seeded random ones up to `size`.
Bytes completed(Bytes bytes, std::size_t size, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  while (bytes.size() < size) bytes.push_back(static_cast<std::uint8_t>(random()));
  return bytes;
}

Bytes cs1Document() {
  // 3 channels of 2048 x 2048 bytes behind a 28-byte colour mode section.
  Bytes b{'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 8, 0, 0, 0, 8, 0, 0, 8, 0, 3, 0, 0, 0, 28};
  b.resize(b.size() + 28 + 8 + 2, 0);
  return completed(b, 12582980, 3);
}

Bytes ndfFromNikonJpeg() {
  const Bytes jpeg = sample("Nikon.jpg");
  const std::size_t exifEnd = 4 + 1450;  // SOI, then the Exif segment
  Bytes file{'N', 'D', 'F', '0'};
  file.insert(file.end(), jpeg.begin() + 4, jpeg.begin() + exifEnd);
  file.insert(file.end(), {0xFF, 0xD8});
  file.insert(file.end(), jpeg.begin() + exifEnd, jpeg.end());
  return file;
}

Bytes sinarIA() {
  // Header, directory of three entries (offset, size, name), then the blocks.
  Bytes b = completed({'P', 'W', 'A', 'D', 3, 0, 0, 0, 12, 0, 0, 0}, 30000, 4);
  const std::uint32_t blocks[][2] = {{60, 940}, {1000, 3000}, {4000, 26000}};
  for (int i = 0; i < 3; ++i) {
    TestKit::putLE32(b, 12 + 16 * i, blocks[i][0]);
    TestKit::putLE32(b, 16 + 16 * i, blocks[i][1]);
    std::copy_n("BLOCK\0\0\0", 8, b.begin() + 20 + 16 * i);
  }
  return b;
}

struct RawFile {
  const char* name;
  Bytes bytes;  // as stored
  const char* contentType;
  FileInf::EFileType fileType;
  std::uint64_t size;  // what the scan finds of it
};

std::vector<RawFile> rawFiles(bool withCS1) {
  std::vector<RawFile> files;
  const auto add = [&](const char* name, Bytes bytes, const char* type, FileInf::EFileType fileType,
                       std::uint64_t size = 0) {
    const std::uint64_t found = size != 0 ? size : bytes.size();
    files.push_back({name, std::move(bytes), type, fileType, found});
  };
  add("FujiFilm.raf", sample("FujiFilm.raf"), kRAF, FileInf::ftRAF);
  add("Photoshop.psd", sample("Photoshop.psd"), kPSD, FileInf::ftPSD, 17294);
  add("rle8.psd", fixture("rle8.psd"), kPSD, FileInf::ftPSD);
  add("raw16.psd", fixture("raw16.psd"), kPSD, FileInf::ftPSD);
  if (withCS1) add("cs1.psd", cs1Document(), kPSD, FileInf::ftCS1);
  add("canon-grown.crw", fixture("canon-grown.crw"), kCRW, FileInf::ftCRW, 7280);
  add("Minolta.mrw", completed(sample("Minolta.mrw"), 12056628, 1), kMRW, FileInf::ftMRW);
  add("Panasonic.rw2", completed(sample("Panasonic.rw2"), 11743266, 2), kRW2, FileInf::ftRW2);
  add("olympus-mmor.orf", fixture("olympus-mmor.orf"), kORF, FileInf::ftORF);
  add("olympus-iiro.orf", fixture("olympus-iiro.orf"), kORF, FileInf::ftORF);
  add("olympus-iirs.orf", fixture("olympus-iirs.orf"), kORF, FileInf::ftORF);
  add("standard-be.tif", fixture("standard-be.tif"), kTIFF, FileInf::ftTIFF);
  add("nikon.ndf", ndfFromNikonJpeg(), kNDF, FileInf::ftNDF);
  add("sinar.ia", sinarIA(), kIA, FileInf::ftIA);
  return files;
}

TestKit::ScanOptions rawTypesOnly() {
  TestKit::ScanOptions options;
  options.contentTypes = {kRAF, kPSD, kCRW, kMRW, kRW2, kORF, kNDF, kIA, kTIFF};
  return options;
}

Bytes head(const Bytes& bytes, std::uint64_t size) { return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)); }

}  // namespace

TEST(RawScan, FilesAtSectorStartsInRandomDataTwoOfAKindBackToBack) {
  // Each file twice: the second copy starts at the first sector start
  // behind the first, with random sectors before the next kind.
  const std::vector<RawFile> files = rawFiles(true);
  std::uint64_t total = 0;
  for (const RawFile& f : files) total += 2 * roundUpToSector(f.bytes.size()) + 3 * kSector;
  ImageBuilder image(total + 8 * kSector);
  std::vector<FoundFile> expected;
  std::vector<const RawFile*> expectedFiles;
  std::uint64_t at = 2 * kSector;
  for (const RawFile& f : files) {
    for (int copy = 0; copy < 2; ++copy) {
      image.place(at, f.bytes);
      expected.push_back({f.contentType, f.fileType, {{at, at + f.size}}});
      expectedFiles.push_back(&f);
      at = roundUpToSector(at + f.bytes.size());
    }
    at += 3 * kSector;
  }
  Utils::MemoryDataView view = image.view();

  const TestKit::ScanOutcome outcome = TestKit::scanView(view, rawTypesOnly());
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);
  EXPECT_EQ(outcome.files, expected);
  for (std::size_t i = 0; i < std::min(outcome.files.size(), expected.size()); ++i)
    EXPECT_EQ(image.bytesOf(outcome.files[i]), head(expectedFiles[i]->bytes, expectedFiles[i]->size))
        << expectedFiles[i]->name;
}

TEST(RawScan, FilesOfAFat32VolumeDeletedOrNot) {
  std::vector<KnownFile> files;
  for (RawFile& f : rawFiles(false)) files.push_back({f.name, std::move(f.bytes), f.contentType, f.fileType, f.size});
  const ImageBuilder image = TestKit::fat32VolumeWith(files, 48000);
  Utils::MemoryDataView view = image.view();
  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);

  // Each stored file once, with its exact bytes.
  TestKit::expectEachFoundByContent(image, outcome.files, files);
}

TEST(RawScan, FileCutByTheEndOfTheImage) {
  // A complete file, then one whose last sectors the image does not have.
  // A file measured from its header is delivered as far as the image goes;
  // one whose end must be read (a trailer, an end marker, a row table, a
  // TIFF directory at its end) is not found.
  const Bytes complete = sample("FujiFilm.raf");
  const std::vector<RawFile> files = rawFiles(false);
  const auto file = [&](const char* name) -> const RawFile& {
    return *std::find_if(files.begin(), files.end(), [&](const RawFile& f) { return std::string(f.name) == name; });
  };
  struct Case {
    const char* name;
    std::uint64_t kept;  // whole sectors
    bool delivered;
  };
  const Case cases[] = {
      {"FujiFilm.raf", 1024, true},
      {"raw16.psd", 4096, true},
      {"Photoshop.psd", 16384, false},  // the row-length table is lost
      {"canon-grown.crw", 7168, false},  // 4 bytes short of the trailer's end
      {"Minolta.mrw", 2560, true},
      {"Panasonic.rw2", 12288, true},  // the sample nearly as it is
      {"olympus-mmor.orf", 2048, false},  // the directory lies at the end
      {"nikon.ndf", 1536, false},  // the end marker is lost
      {"sinar.ia", 4096, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " cut to " + std::to_string(c.kept));
    const RawFile& f = file(c.name);
    constexpr std::uint64_t at = 128 * kSector;
    ImageBuilder image(at + c.kept);
    image.place(2 * kSector, complete);
    image.place(at, head(f.bytes, c.kept));
    Utils::MemoryDataView view = image.view();
    const TestKit::ScanOutcome outcome = TestKit::scanView(view, rawTypesOnly());
    EXPECT_EQ(outcome.result, ErrorCodes::resOK);
    std::vector<FoundFile> expected{{kRAF, FileInf::ftRAF, {{2 * kSector, 2 * kSector + complete.size()}}}};
    if (c.delivered) expected.push_back({f.contentType, f.fileType, {{at, at + c.kept}}});
    EXPECT_EQ(outcome.files, expected);
  }
}

}  // namespace RawScanTestFile

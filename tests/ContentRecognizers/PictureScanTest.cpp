// The content scan with the JPEG and TIFF content types over real camera
// files: laid at sector starts in random data, and stored (some deleted) on
// a FAT32 volume made by mkfs.vfat and mtools. Every file must come back
// byte for byte.
//
// Samples used: the camera JPEGs and TIFF-based raws of the shared samples
// whose marker walk or TIFF structure covers the whole file. CanonRaw.cr2
// carries 18 bytes of text that no structure describes ("Non-TIFF data
// test"), so it is found without them. Panasonic.rw2 ("IIU" header) belongs
// to the Panasonic raw type, PhotoMechanic.jpg and ExifTool.jpg carry
// trailers that other tests cover with pictures of their own.
#include "BlockIO/MemoryDataView.h"
#include "TestKit/ByteConcat.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/JpegBytes.h"
#include "TestKit/RecognizerRun.h"
#include "TestKit/ScanScenarios.h"
#include "TestKit/TiffBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace PictureScanTestFile {

using TestKit::FoundFile;
using TestKit::ImageBuilder;
using TestKit::JpegBytes;
using TestKit::KnownFile;
using TestKit::roundUpToSector;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint64_t kSector = 512;

const char* const kExif = "Exif JPEG";
const char* const kJFIF = "JFIF JPEG";
const char* const kGeneric = "Generic JPEG";
const char* const kTIFF = "Tagged Image File Format";

TestKit::ScanOptions photoTypesOnly() {
  TestKit::ScanOptions options;
  options.contentTypes = {kExif, kJFIF, kGeneric, kTIFF};
  return options;
}

struct Sample {
  const char* name;
  const char* contentType;
  FileInf::EFileType fileType;
  std::uint64_t size = 0;  // 0: the whole file
};

const Sample kSamples[] = {
    {"Apple.jpg", kExif, FileInf::ftExifJPEG},       {"Canon.jpg", kExif, FileInf::ftExifJPEG},
    {"Canon1DmkIII.jpg", kExif, FileInf::ftExifJPEG}, {"Casio2.jpg", kExif, FileInf::ftExifJPEG},
    {"FLIR.jpg", kExif, FileInf::ftExifJPEG},        {"FujiFilm.jpg", kExif, FileInf::ftExifJPEG},
    {"GoPro.jpg", kExif, FileInf::ftExifJPEG},       {"Google.jpg", kExif, FileInf::ftExifJPEG},
    {"Kodak.jpg", kExif, FileInf::ftExifJPEG},       {"Minolta.jpg", kExif, FileInf::ftExifJPEG},
    {"Nikon.jpg", kExif, FileInf::ftExifJPEG},       {"NikonD70.jpg", kExif, FileInf::ftExifJPEG},
    {"Olympus2.jpg", kExif, FileInf::ftExifJPEG},    {"Panasonic.jpg", kExif, FileInf::ftExifJPEG},
    {"Pentax.jpg", kExif, FileInf::ftExifJPEG},      {"Sony.jpg", kExif, FileInf::ftExifJPEG},
    {"XMP.jpg", kExif, FileInf::ftExifJPEG},         {"IPTC.jpg", kJFIF, FileInf::ftJFIFJPEG},
    {"CasioQVCI.jpg", kJFIF, FileInf::ftJFIFJPEG},   {"ExtendedXMP.jpg", kGeneric, FileInf::ftGenericJPEG},
    {"DNG.dng", kTIFF, FileInf::ftDNG},              {"Nikon.nef", kTIFF, FileInf::ftNEF},
    {"CanonRaw.cr2", kTIFF, FileInf::ftCR2, 8706},   {"ExifTool.tif", kTIFF, FileInf::ftTIFF},
    {"GeoTiff.tif", kTIFF, FileInf::ftTIFF},
};

Bytes sampleBytes(const Sample& s) {
  Bytes bytes = TestKit::readFileBytes(TestKit::samplePath(s.name));
  if (s.size != 0) bytes.resize(s.size);
  return bytes;
}

// A camera JPEG turned into the first picture of a multi-picture file.
Bytes withMPFSegment(const Bytes& jpeg) {
  return JpegBytes::insert(jpeg, JpegBytes::endOfApplicationSegments(jpeg), JpegBytes().mpf().bytes());
}

}  // namespace

TEST(PictureScan, CameraFilesAtSectorStartsInRandomData) {
  ImageBuilder image(2u << 20);
  std::vector<FoundFile> expected;
  std::uint64_t at = 3 * kSector;
  for (const Sample& s : kSamples) {
    const Bytes file = sampleBytes(s);
    image.placeSample(at, s.name);
    expected.push_back({s.contentType, s.fileType, {{at, at + file.size()}}});
    at = roundUpToSector(at + file.size()) + 5 * kSector;  // random sectors between
  }
  ASSERT_LT(at, image.size());
  Utils::MemoryDataView view = image.view();

  const TestKit::ScanOutcome outcome = TestKit::scanView(view, photoTypesOnly());
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);
  EXPECT_EQ(outcome.files, expected);
  for (std::size_t i = 0; i < std::min(outcome.files.size(), std::size(kSamples)); ++i)
    EXPECT_EQ(image.bytesOf(outcome.files[i]), sampleBytes(kSamples[i])) << kSamples[i].name;
}

TEST(PictureScan, FilesOfAFat32VolumeDeletedOrNot) {
  // A multi-picture file of two real pictures; the second follows the first.
  const Bytes mpo = withMPFSegment(TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"))) +
                    withMPFSegment(TestKit::readFileBytes(TestKit::samplePath("Nikon.jpg")));
  std::vector<KnownFile> stored;
  for (const Sample& s : kSamples) {
    // The 18 foreign bytes of the CR2 are stored too: the volume keeps them,
    // the scan leaves them out.
    stored.push_back({s.name, TestKit::readFileBytes(TestKit::samplePath(s.name)), s.contentType, s.fileType, s.size});
  }
  stored.push_back({"PAIR.MPO", mpo, kExif, FileInf::ftMPO});
  const ImageBuilder image = TestKit::fat32VolumeWith(stored);
  Utils::MemoryDataView view = image.view();
  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);

  // Each stored file once, with its exact bytes; nothing else.
  const std::vector<bool> matched = TestKit::expectEachFoundByContent(image, outcome.files, stored);
  for (std::size_t i = 0; i < outcome.files.size(); ++i)
    if (!matched[i]) ADD_FAILURE() << "unexpected " << ::testing::PrintToString(outcome.files[i]);
}

TEST(PictureScan, JpegTypesAtOnePositionInTheirOrder) {
  // Candidates at a position are tried by priority, and at equal priority in
  // the register's order: JFIF (200), then Exif (250), then Generic (250).
  // A trailer 40 bytes behind the picture shows which type measured it: only
  // Exif takes it in.
  const Bytes trailer = Bytes(40, 0) + Bytes{'c', 'b', 'i', 'p', 'c', 'b', 'b', 'l'};
  TestKit::TiffBytes tiff(true);
  tiff.ifd(8, {tiff.shorts(274, {1})});
  const Bytes exifTiff = tiff.data();
  auto sample = [](const char* name) { return TestKit::readFileBytes(TestKit::samplePath(name)); };
  struct Case {
    const char* name;
    Bytes bytes;
    const char* contentType;
    FileInf::EFileType fileType;
    std::uint64_t size;
  };
  const Bytes jfifWithLaterExif = JpegBytes().soi().jfif().segment(0xE0, std::string("JFXX\0\x10", 6)).exif(exifTiff)
                                      .picture(700).bytes();
  const Case cases[] = {
      {"JFIF", sample("IPTC.jpg") + trailer, kJFIF, FileInf::ftJFIFJPEG, 9851},
      {"JFIFWithExifLaterOn", jfifWithLaterExif + trailer, kJFIF, FileInf::ftJFIFJPEG, jfifWithLaterExif.size()},
      {"JFIFThenExif", sample("NikonD70.jpg") + trailer, kExif, FileInf::ftExifJPEG, 3661 + trailer.size()},
      {"Exif", sample("Canon.jpg") + trailer, kExif, FileInf::ftExifJPEG, 2697 + trailer.size()},
      {"NoExif", sample("ExtendedXMP.jpg") + trailer, kGeneric, FileInf::ftGenericJPEG, 1380},
      // Too small for Generic JPEG, but JFIF takes it first.
      {"SmallJFIF", sample("CasioQVCI.jpg"), kJFIF, FileInf::ftJFIFJPEG, 407},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageBuilder image(64 * 1024);
    image.place(8 * kSector, c.bytes);
    Utils::MemoryDataView view = image.view();
    const TestKit::ScanOutcome outcome = TestKit::scanView(view);
    EXPECT_EQ(outcome.files, (std::vector<FoundFile>{{c.contentType, c.fileType, {{8 * kSector, 8 * kSector + c.size}}}}));
  }
}

TEST(PictureScan, PictureFollowedDirectlyByAnother) {
  // The first picture fills whole sectors (grown by a comment), the second
  // starts at the next sector: the marker walk runs on through the second,
  // which the scan also finds on its own where it begins, unless positions
  // inside found files are skipped.
  const Bytes first = JpegBytes::paddedTo(TestKit::readFileBytes(TestKit::samplePath("Canon.jpg")), kSector);
  const Bytes second = TestKit::readFileBytes(TestKit::samplePath("Nikon.jpg"));
  ASSERT_EQ(first.size() % kSector, 0u);
  ImageBuilder image(64 * 1024);
  const std::uint64_t a = 4 * kSector;
  const std::uint64_t b = image.place(a, first);
  image.place(b, second);
  Utils::MemoryDataView view = image.view();

  const FoundFile both{kExif, FileInf::ftExifJPEG, {{a, b + second.size()}}};
  const FoundFile alone{kExif, FileInf::ftExifJPEG, {{b, b + second.size()}}};
  EXPECT_EQ(TestKit::scanView(view).files, (std::vector<FoundFile>{both, alone}));
  TestKit::ScanOptions skipInside;
  skipInside.scanRecognizedData = false;
  EXPECT_EQ(TestKit::scanView(view, skipInside).files, std::vector<FoundFile>{both});
}

TEST(PictureScan, FileCutByTheEndOfTheImage) {
  // A complete picture, then a file whose last sectors the image does not
  // have. A JPEG cut before its end marker is not found; a TIFF-based file
  // whose structures the image still holds is measured by them and delivered
  // as far as the image goes.
  const Bytes complete = TestKit::readFileBytes(TestKit::samplePath("Nikon.jpg"));
  struct Case {
    const char* sample;
    std::uint64_t kept;  // whole sectors
    const char* contentType;  // of what is delivered of it; null: nothing
    FileInf::EFileType fileType;
  };
  const Case cases[] = {
      {"Canon1DmkIII.jpg", 512, nullptr, FileInf::ftNotSet},   // inside the Exif segment
      {"Canon1DmkIII.jpg", 4096, nullptr, FileInf::ftNotSet},  // in the tables and scan
      {"Canon1DmkIII.jpg", 8192, nullptr, FileInf::ftNotSet},  // 145 bytes short of the end
      {"Google.jpg", 40960, nullptr, FileInf::ftNotSet},
      {"IPTC.jpg", 9728, nullptr, FileInf::ftNotSet},
      {"ExtendedXMP.jpg", 1024, nullptr, FileInf::ftNotSet},
      // Its sub-IFDs lie in the lost part: no TIFF structure to measure.
      {"DNG.dng", 8192, nullptr, FileInf::ftNotSet},
      {"Nikon.nef", 4096, kTIFF, FileInf::ftNEF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sample) + " cut to " + std::to_string(c.kept));
    const Bytes file = TestKit::readFileBytes(TestKit::samplePath(c.sample));
    const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(c.kept));
    constexpr std::uint64_t at = 32 * kSector;
    ImageBuilder image(at + c.kept);
    image.place(2 * kSector, complete);
    image.place(at, cut);
    Utils::MemoryDataView view = image.view();
    const TestKit::ScanOutcome outcome = TestKit::scanView(view);
    EXPECT_EQ(outcome.result, ErrorCodes::resOK);
    std::vector<FoundFile> expected{{kExif, FileInf::ftExifJPEG, {{2 * kSector, 2 * kSector + complete.size()}}}};
    if (c.contentType != nullptr) expected.push_back({c.contentType, c.fileType, {{at, at + c.kept}}});
    EXPECT_EQ(outcome.files, expected);
  }
}

TEST(PictureScan, MultiPictureFilesOfRealPictures) {
  const Bytes primary = withMPFSegment(TestKit::readFileBytes(TestKit::samplePath("Canon.jpg")));
  const Bytes second = withMPFSegment(TestKit::readFileBytes(TestKit::samplePath("Nikon.jpg")));
  const std::uint64_t aligned = (primary.size() + 63) / 64 * 64;
  ASSERT_NE(aligned, primary.size());
  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"SecondRightBehind", primary + second},
      {"SecondAtTheNext64", primary + Bytes(aligned - primary.size(), 0) + second},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageBuilder image(64 * 1024);
    image.place(6 * kSector, c.file);
    Utils::MemoryDataView view = image.view();
    const TestKit::ScanOutcome outcome = TestKit::scanView(view, photoTypesOnly());
    ASSERT_EQ(outcome.files.size(), 1u);
    EXPECT_EQ(outcome.files[0], (FoundFile{kExif, FileInf::ftMPO, {{6 * kSector, 6 * kSector + c.file.size()}}}));
    EXPECT_EQ(image.bytesOf(outcome.files[0]), c.file);
  }
}

TEST(PictureScan, TiffBasedFileThenAPictureAtTheNextSector) {
  // DNGs and Canon TIFFs take in a JPEG found shortly behind their last
  // structure, but one that starts at a sector start is the next file: it is
  // found on its own, and the TIFF-based file keeps its exact size.
  const Bytes dng = TestKit::readFileBytes(TestKit::samplePath("DNG.dng"));
  const Bytes jpeg = TestKit::readFileBytes(TestKit::fixturePath("gui/landscape.jpg"));
  TestKit::TiffBytes canon(true);
  // One strip ending at 1024: the file fills two whole sectors.
  canon.ifd(8, {canon.ascii(271, "Canon", 200), canon.longv(273, 0x100), canon.longv(279, 0x300)});
  canon.resize(0x400);
  const Bytes canonTiff = canon.data();
  auto toSector = [](Bytes b) {
    b.resize(roundUpToSector(b.size()), 0);
    return b;
  };
  struct Case {
    const char* name;
    Bytes tiffBased;  // laid at the first position, zero-filled as given
    FileInf::EFileType fileType;
    std::uint64_t size;  // of the TIFF-based file found
    bool jpegBehind;     // the JPEG follows tiffBased and is found on its own
  };
  const Case cases[] = {
      {"DNGAlone", dng, FileInf::ftDNG, dng.size(), false},
      {"DNGThenZeros", toSector(dng) + Bytes(4 * kSector, 0), FileInf::ftDNG, dng.size(), false},
      {"DNGThenJPEGAtTheNextSector", toSector(dng), FileInf::ftDNG, dng.size(), true},
      {"DNGWithAJPEGRightBehind", dng + Bytes(8, 0) + jpeg, FileInf::ftDNG, dng.size() + 8 + jpeg.size(), false},
      {"CanonTIFFThenJPEGAtTheNextSector", toSector(canonTiff), FileInf::ftTIFF, canonTiff.size(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageBuilder image(64 * 1024);
    constexpr std::uint64_t a = 4 * kSector;
    const std::uint64_t b = image.place(a, c.tiffBased);
    std::vector<FoundFile> expected{{kTIFF, c.fileType, {{a, a + c.size}}}};
    if (c.jpegBehind) {
      ASSERT_EQ(b % kSector, 0u);
      image.place(b, jpeg);
      expected.push_back({kJFIF, FileInf::ftJFIFJPEG, {{b, b + jpeg.size()}}});
    }
    Utils::MemoryDataView view = image.view();
    const TestKit::ScanOutcome outcome = TestKit::scanView(view, photoTypesOnly());
    EXPECT_EQ(outcome.result, ErrorCodes::resOK);
    ASSERT_EQ(outcome.files, expected);
    EXPECT_EQ(image.bytesOf(outcome.files[0]), Bytes(c.tiffBased.begin(), c.tiffBased.begin() + c.size));
    if (c.jpegBehind) { EXPECT_EQ(image.bytesOf(outcome.files[1]), jpeg); }
  }
  // The same on a FAT32 volume, whose clusters of one sector put the JPEG
  // at the sector behind the DNG's last.
  TestKit::expectFoundOnFat32({{"DNG.dng", dng, kTIFF, FileInf::ftDNG}, {"LANDSCAPE.JPG", jpeg, kJFIF, FileInf::ftJFIFJPEG}},
                              {kTIFF, kJFIF});
}

}  // namespace PictureScanTestFile

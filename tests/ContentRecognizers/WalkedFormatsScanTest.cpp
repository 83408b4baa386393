// The content scan with every registered type over real files of the types
// measured by their own header or format walk (pictures, RIFF, songs,
// archives): laid at sector starts in random data, stored (some deleted) on a
// FAT32 volume made by mkfs.vfat and mtools, back to back, and at the end of
// the image. Every file must come back byte for byte.
//
// Files: the shared samples that are whole, and the files under
// tests/fixtures/recognizers made by tools/fixtures/make-recognizer-fixtures.sh.
#include "BlockIO/MemoryDataView.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/RecognizerRun.h"
#include "TestKit/ScanScenarios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using TestKit::FoundFile;
using TestKit::ImageBuilder;
using TestKit::KnownFile;
using TestKit::roundUpToSector;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint64_t kSector = 512;

const char* const kRIFF = "Resource Interchange File Format";
const char* const kMIDI = "Musical Instrument Digital Interface";
const char* const kSMAF = "Synthetic-music Mobile Application Format";
const char* const kCabinet = "Microsoft Cabinet";
const char* const kBitmap = "Windows Bitmap";
const char* const kGIF = "Graphics Interchange Format";
const char* const kPCX = "ZSoft PCX";
const char* const kTar = "Tape Archive";
const char* const kScratch = "Scratch1";
const char* const kKorg = "Korg Song";
const char* const kDirector = "Adobe Director Compressed Resource";

struct Sample {
  const char* path;  // "samples/..." or "fixtures/..."
  const char* contentType;
  FileInf::EFileType fileType;
  // Found with whatever follows it up to the next multiple of 512 bytes.
  bool wholeSectors = false;
};

const Sample kSamples[] = {
    {"samples/RIFF.webp", kRIFF, FileInf::ftWEBP},
    {"fixtures/sine.wav", kRIFF, FileInf::ftWAV},
    {"fixtures/rifx.wav", kRIFF, FileInf::ftWAV},
    {"fixtures/clip.avi", kRIFF, FileInf::ftAVI},
    {"fixtures/picture.webp", kRIFF, FileInf::ftWEBP},
    {"fixtures/tune.mid", kMIDI, FileInf::ftMID},
    {"fixtures/tone.mmf", kSMAF, FileInf::ftSMAF},
    {"fixtures/stored.cab", kCabinet, FileInf::ftCAB},
    {"fixtures/mszip.cab", kCabinet, FileInf::ftCAB},
    {"samples/BMP.bmp", kBitmap, FileInf::ftBMP},
    {"fixtures/bits1.bmp", kBitmap, FileInf::ftBMP},
    {"fixtures/bits4.bmp", kBitmap, FileInf::ftBMP},
    {"fixtures/bits8.bmp", kBitmap, FileInf::ftBMP},
    {"fixtures/bits24.bmp", kBitmap, FileInf::ftBMP},
    {"fixtures/core4.bmp", kBitmap, FileInf::ftBMP},
    {"fixtures/core24.bmp", kBitmap, FileInf::ftBMP},
    {"fixtures/topdown24.bmp", kBitmap, FileInf::ftBMP},
    {"samples/GIF.gif", kGIF, FileInf::ftGIF},
    {"fixtures/still87a.gif", kGIF, FileInf::ftGIF},
    {"fixtures/animated89a.gif", kGIF, FileInf::ftGIF},
    {"fixtures/palette8.pcx", kPCX, FileInf::ftPCX},
    {"fixtures/planes3.pcx", kPCX, FileInf::ftPCX},
    {"fixtures/mono1.pcx", kPCX, FileInf::ftPCX},
    {"fixtures/netpbm8.pcx", kPCX, FileInf::ftPCX},
    {"fixtures/ustar-b1.tar", kTar, FileInf::ftTAR},
    {"fixtures/ustar-b20.tar", kTar, FileInf::ftTAR},
    {"fixtures/gnu-b1.tar", kTar, FileInf::ftTAR},
    {"fixtures/gnu-b20.tar", kTar, FileInf::ftTAR},
    {"fixtures/posix-b1.tar", kTar, FileInf::ftTAR},
    {"fixtures/posix-b20.tar", kTar, FileInf::ftTAR},
    {"fixtures/mouse-recorder.sb", kScratch, FileInf::ftSB, true},
    {"fixtures/song.sng", kKorg, FileInf::ftSNG},
    {"fixtures/resource.dcr", kDirector, FileInf::ftAdobeDCR},
};

Bytes sampleBytes(const Sample& s) {
  const std::string path(s.path);
  const std::string name = path.substr(path.find('/') + 1);
  return TestKit::readFileBytes(path.rfind("samples/", 0) == 0 ? TestKit::samplePath(name)
                                                               : TestKit::fixturePath("recognizers/" + name));
}

KnownFile known(const Sample& s) {
  Bytes bytes = sampleBytes(s);
  const std::uint64_t found = s.wholeSectors ? roundUpToSector(bytes.size()) : 0;
  return {s.path, std::move(bytes), s.contentType, s.fileType, found};
}

std::vector<KnownFile> knownSamples() {
  std::vector<KnownFile> files;
  for (const Sample& s : kSamples) files.push_back(known(s));
  return files;
}

FoundFile expectedAt(const Sample& s, std::uint64_t at, std::uint64_t size) {
  return {s.contentType, s.fileType, {{at, at + (s.wholeSectors ? roundUpToSector(size) : size)}}};
}

}  // namespace

TEST(WalkedFormatsScan, FilesAtSectorStartsInRandomData) {
  const std::vector<KnownFile> files = knownSamples();
  ImageBuilder image(1u << 20);
  ASSERT_LT(TestKit::sectorStartsImageSize(files, 3 * kSector, 3, 0), image.size());
  const std::vector<std::uint64_t> at = TestKit::layAtSectorStarts(image, files, 3 * kSector, 3);  // random sectors between
  std::vector<FoundFile> expected;
  for (std::size_t i = 0; i < files.size(); ++i) expected.push_back(TestKit::foundAt(files[i], at[i]));
  Utils::MemoryDataView view = image.view();

  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);
  EXPECT_EQ(outcome.files, expected);
  for (std::size_t i = 0; i < std::min(outcome.files.size(), files.size()); ++i)
    EXPECT_TRUE(TestKit::sameContent(image.bytesOf(outcome.files[i]), files[i])) << files[i].name;
}

TEST(WalkedFormatsScan, FilesOfAFat32VolumeDeletedOrNot) {
  const std::vector<KnownFile> files = knownSamples();
  const ImageBuilder image = TestKit::fat32VolumeWith(files);
  Utils::MemoryDataView view = image.view();
  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);

  // Each stored file once, with its exact bytes; nothing else.
  const std::vector<bool> matched = TestKit::expectEachFoundByContent(image, outcome.files, files);
  for (std::size_t i = 0; i < outcome.files.size(); ++i)
    if (!matched[i]) ADD_FAILURE() << "unexpected " << ::testing::PrintToString(outcome.files[i]);
}

TEST(WalkedFormatsScan, TwoFilesBackToBack) {
  // The second file begins at the first sector start behind the first.
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.path);
    const KnownFile file = known(s);
    const std::vector<KnownFile> pair{file, file};
    ImageBuilder image(TestKit::sectorStartsImageSize(pair, 2 * kSector, 0));
    const std::vector<std::uint64_t> at = TestKit::layAtSectorStarts(image, pair, 2 * kSector, 0);
    Utils::MemoryDataView view = image.view();
    const TestKit::ScanOutcome outcome = TestKit::scanView(view);
    EXPECT_EQ(outcome.files, (std::vector<FoundFile>{TestKit::foundAt(file, at[0]), TestKit::foundAt(file, at[1])}));
  }
}

TEST(WalkedFormatsScan, FileEndingWithTheImage) {
  // The file's last sector is the image's last sector.
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.path);
    const Bytes file = sampleBytes(s);
    const std::uint64_t at = 4 * kSector;
    ImageBuilder image(at + roundUpToSector(file.size()));
    image.place(at, file);
    Utils::MemoryDataView view = image.view();
    const TestKit::ScanOutcome outcome = TestKit::scanView(view);
    EXPECT_EQ(outcome.files, std::vector<FoundFile>{expectedAt(s, at, file.size())});
  }
}

TEST(WalkedFormatsScan, FileCutByTheEndOfTheImage) {
  // Files whose size comes from their header are delivered as far as the
  // image goes; so are tar archives and Korg songs, as far as their headers
  // and records were walked.
  struct Case {
    const char* path;
    std::uint64_t kept;  // whole sectors
    const char* contentType;  // of what is delivered of it; null: nothing
    FileInf::EFileType fileType;
  };
  const Case cases[] = {
      // Announces 2.7 MB; the sample holds the first 1262 bytes.
      {"samples/RIFF.avi", 1024, kRIFF, FileInf::ftAVI},
      {"fixtures/clip.avi", 4096, kRIFF, FileInf::ftAVI},
      {"fixtures/tone.mmf", 1024, kSMAF, FileInf::ftSMAF},
      {"fixtures/stored.cab", 512, kCabinet, FileInf::ftCAB},
      {"fixtures/bits24.bmp", 4096, kBitmap, FileInf::ftBMP},
      // Headers walked up to the end: delivered as far as it goes.
      {"fixtures/gnu-b20.tar", 1024, kTar, FileInf::ftTAR},
      {"fixtures/posix-b1.tar", 3072, kTar, FileInf::ftTAR},
      // A walk that needs bytes behind the end finds nothing.
      {"fixtures/animated89a.gif", 4096, nullptr, FileInf::ftNotSet},
      {"fixtures/planes3.pcx", 8192, nullptr, FileInf::ftNotSet},
      {"fixtures/mouse-recorder.sb", 8192, nullptr, FileInf::ftNotSet},
      // The header and the first record are there: the song ends with them.
      {"fixtures/song.sng", 2560, kKorg, FileInf::ftSNG},
      {"fixtures/resource.dcr", 1024, kDirector, FileInf::ftAdobeDCR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " cut to " + std::to_string(c.kept));
    const Sample sample{c.path, c.contentType, c.fileType};
    Bytes file = sampleBytes(sample);
    file.resize(std::min<std::uint64_t>(file.size(), c.kept));
    constexpr std::uint64_t at = 16 * kSector;
    ImageBuilder image(at + c.kept);
    image.place(at, file);
    Utils::MemoryDataView view = image.view();
    const TestKit::ScanOutcome outcome = TestKit::scanView(view);
    EXPECT_EQ(outcome.result, ErrorCodes::resOK);
    std::vector<FoundFile> expected;
    if (c.contentType != nullptr) expected.push_back(expectedAt(sample, at, c.kept));
    EXPECT_EQ(outcome.files, expected);
    if (!outcome.files.empty()) {
      EXPECT_EQ(image.bytesOf(outcome.files[0]), file);
    }
  }
}

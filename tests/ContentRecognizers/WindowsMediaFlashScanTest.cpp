// The content scan with every registered type over real Windows Media and
// Flash files (the shared sample ASF.wmv and ffmpeg's files under
// tests/fixtures/asf and tests/fixtures/swf, the compressed ones made by
// zlib-flate): at sector starts in random data, on a FAT32 volume (some
// deleted), back to back and cut by the end of the image.
#include "BlockIO/MemoryDataView.h"
#include "ContentRecognizers/ContentRecognizerAdvancedSystemsFormat.h"
#include "ContentRecognizers/ContentRecognizerShockwaveFlash.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/RecognizerRun.h"
#include "TestKit/ScanScenarios.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestKit::FoundFile;
using TestKit::ImageBuilder;
using TestKit::KnownFile;
using TestKit::roundUpToSector;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint64_t kSector = 512;
const char* const kASF = "Advanced Systems Format";
const char* const kFlash = "Shockwave Flash";

struct Movie {
  const char* name;  // a shared sample, or a file of tests/fixtures (with a '/')
  const char* contentType;
  FileInf::EFileType fileType;
};

// The sample holds its header alone (12,379 bytes, no data object): it is
// measured to the header's end. Flash.swf and the small compressed file are
// under the 512 bytes a Flash file must have.
const Movie kMovies[] = {
    {"ASF.wmv", kASF, FileInf::ftWMV},
    {"asf/video.wmv", kASF, FileInf::ftWMV},
    {"asf/audio.wma", kASF, FileInf::ftWMA},
    {"swf/plain.swf", kFlash, FileInf::ftSWF},
    {"swf/compressed.swf", kFlash, FileInf::ftSWF},
};

Bytes movieBytes(const std::string& name) {
  return TestKit::readFileBytes(name.find('/') != std::string::npos ? TestKit::fixturePath(name)
                                                                     : TestKit::samplePath(name));
}

std::vector<KnownFile> knownMovies() {
  std::vector<KnownFile> files;
  for (const Movie& m : kMovies) files.push_back({m.name, movieBytes(m.name), m.contentType, m.fileType});
  return files;
}

FoundFile whole(const Movie& m, std::uint64_t at, std::uint64_t size) { return {m.contentType, m.fileType, {{at, at + size}}}; }

}  // namespace

TEST(WindowsMediaFlashScan, FilesAtSectorStartsInRandomData) {
  const std::vector<KnownFile> files = knownMovies();
  ImageBuilder image(1u << 20);
  ASSERT_LT(TestKit::sectorStartsImageSize(files, 3 * kSector, 3, 0), image.size());
  const std::vector<std::uint64_t> at = TestKit::layAtSectorStarts(image, files, 3 * kSector, 3);
  std::vector<FoundFile> expected;
  for (std::size_t i = 0; i < files.size(); ++i) expected.push_back(TestKit::foundAt(files[i], at[i]));
  Utils::MemoryDataView view = image.view();
  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);
  EXPECT_EQ(outcome.files, expected);
  for (std::size_t i = 0; i < std::min(outcome.files.size(), files.size()); ++i)
    EXPECT_TRUE(TestKit::sameContent(image.bytesOf(outcome.files[i]), files[i])) << files[i].name;
}

TEST(WindowsMediaFlashScan, FilesOfAFat32VolumeDeletedOrNot) {
  const std::vector<KnownFile> files = knownMovies();
  const ImageBuilder image = TestKit::fat32VolumeWith(files);
  Utils::MemoryDataView view = image.view();
  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);
  const std::vector<bool> matched = TestKit::expectEachFoundByContent(image, outcome.files, files);
  for (std::size_t i = 0; i < outcome.files.size(); ++i)
    if (!matched[i]) ADD_FAILURE() << "unexpected " << ::testing::PrintToString(outcome.files[i]);
}

// The second copy at the first sector start behind the first.
TEST(WindowsMediaFlashScan, TwoFilesBackToBack) {
  for (const Movie& m : kMovies) {
    SCOPED_TRACE(m.name);
    const Bytes file = movieBytes(m.name);
    ImageBuilder image = ImageBuilder::zeros(2 * roundUpToSector(file.size()) + 8 * kSector);
    const std::uint64_t a = 2 * kSector;
    const std::uint64_t b = roundUpToSector(a + file.size());
    image.place(a, file);
    image.place(b, file);
    Utils::MemoryDataView view = image.view();
    const TestKit::ScanOutcome outcome = TestKit::scanView(view);
    EXPECT_EQ(outcome.files, (std::vector<FoundFile>{whole(m, a, file.size()), whole(m, b, file.size())}));
  }
}

// Right behind the first, with no byte between: the first ends with its own
// last object or zlib stream (an ASF walk stops at the next file's Header
// Object instead of stepping over the whole second file).
TEST(WindowsMediaFlashScan, RecognizerStopsAtAFileRightBehind) {
  for (const Movie& m : kMovies) {
    SCOPED_TRACE(m.name);
    const Bytes file = movieBytes(m.name);
    Bytes twice = file;
    twice.insert(twice.end(), file.begin(), file.end());
    Utils::MemoryDataView view(twice);
    const TestKit::RecognizerFactory create = m.contentType == kASF
                                                  ? &ContentRecognition::ContentRecognizerAdvancedSystemsFormat::create
                                                  : &ContentRecognition::ContentRecognizerShockwaveFlash::create;
    EXPECT_EQ(TestKit::runRecognizer(create, view).files, std::vector<FoundFile>{whole(m, 0, file.size())});
  }
}

// A file that ends with the image is found whole (the image's last sector is
// filled up with random data behind it). One cut by the end of the image at a
// sector boundary: an ASF or plain Flash file is delivered up to that end; a
// compressed Flash file whose body no longer comes out whole is not found.
TEST(WindowsMediaFlashScan, FileCutByTheEndOfTheImage) {
  for (const Movie& m : kMovies) {
    const Bytes file = movieBytes(m.name);
    const std::uint64_t cut = (file.size() - 1) / kSector * kSector;
    for (const std::uint64_t kept : {std::uint64_t{file.size()}, cut}) {
      SCOPED_TRACE(std::string(m.name) + " cut to " + std::to_string(kept));
      constexpr std::uint64_t at = 16 * kSector;
      ImageBuilder image(at + kept);
      image.place(at, Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(kept)));
      Utils::MemoryDataView view = image.view();
      const TestKit::ScanOutcome outcome = TestKit::scanView(view);
      EXPECT_EQ(outcome.result, ErrorCodes::resOK);
      const bool lost = kept < file.size() && file[0] == 'C';
      EXPECT_EQ(outcome.files, lost ? std::vector<FoundFile>{} : std::vector<FoundFile>{whole(m, at, kept)});
    }
  }
}

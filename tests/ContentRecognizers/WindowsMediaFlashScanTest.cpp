// The content scan with every registered type over real Windows Media and
// Flash files (the shared sample ASF.wmv and ffmpeg's files under
// tests/fixtures/asf and tests/fixtures/swf, the compressed ones made by
// zlib-flate): at sector starts in random data, on a FAT32 volume (some
// deleted), back to back and cut by the end of the image.
#include "BlockIO/MemoryDataView.h"
#include "ContentRecognizers/ContentRecognizerAdvancedSystemsFormat.h"
#include "ContentRecognizers/ContentRecognizerShockwaveFlash.h"
#include "TestKit/Fixtures.h"
#include "TestKit/RecognizerRun.h"
#include "TestKit/ScanScenarios.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace WindowsMediaFlashScanTestFile {

using TestKit::FoundFile;
using TestKit::KnownFile;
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

}  // namespace

TEST(WindowsMediaFlashScan, FilesAtSectorStartsInRandomData) {
  TestKit::expectFoundAsLaid(knownMovies(), {.imageSize = 1u << 20});
}

TEST(WindowsMediaFlashScan, FilesOfAFat32VolumeDeletedOrNot) {
  TestKit::expectFoundOnFat32(knownMovies());
}

// The second copy at the first sector start behind the first.
TEST(WindowsMediaFlashScan, TwoFilesBackToBack) {
  TestKit::expectEachTwiceBackToBack(knownMovies(), {.firstSector = 2, .slackSectors = 6, .zeros = true});
}

// Right behind the first, with no byte between: the first ends with its own
// last object or zlib stream (an ASF walk stops at the next file's Header
// Object instead of stepping over the whole second file).
TEST(WindowsMediaFlashScan, RecognizerStopsAtAFileRightBehind) {
  for (const KnownFile& file : knownMovies()) {
    SCOPED_TRACE(file.name);
    Bytes twice = file.bytes;
    twice.insert(twice.end(), file.bytes.begin(), file.bytes.end());
    Utils::MemoryDataView view(twice);
    const TestKit::RecognizerFactory create = file.contentType == kASF
                                                  ? &ContentRecognition::ContentRecognizerAdvancedSystemsFormat::create
                                                  : &ContentRecognition::ContentRecognizerShockwaveFlash::create;
    EXPECT_EQ(TestKit::runRecognizer(create, view).files, std::vector<FoundFile>{TestKit::foundAt(file, 0)});
  }
}

// A file that ends with the image is found whole (the image's last sector is
// filled up with random data behind it). One cut by the end of the image at a
// sector boundary: an ASF or plain Flash file is delivered up to that end; a
// compressed Flash file whose body no longer comes out whole is not found.
TEST(WindowsMediaFlashScan, FileCutByTheEndOfTheImage) {
  for (const KnownFile& file : knownMovies()) {
    const std::uint64_t cut = (file.bytes.size() - 1) / kSector * kSector;
    TestKit::expectCutByImageEnd(file, file.bytes.size(), file.bytes.size());
    const bool lost = file.bytes[0] == 'C';
    TestKit::expectCutByImageEnd(file, cut, lost ? 0 : cut);
  }
}

}  // namespace WindowsMediaFlashScanTestFile

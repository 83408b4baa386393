// The content scan with every registered type over real IFF/AIFF, AMR, DSS,
// RealAudio and Ogg files: at sector starts in random data, stored (some
// deleted) on a FAT32 volume, back to back, cut by the end of the image and
// ending with it. Every file must come back byte for byte.
//
// Files: the shared samples AIFF.aif, Opus.opus, FLAC.ogg (header pages
// only) and Real.ra (cut short,
// completed with random bytes to the size its header declares); the ffmpeg, sox and grown DSS files of tools/fixtures/make-more-audio-fixtures.sh.
#include "BlockIO/MemoryDataView.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/RecognizerRun.h"
#include "TestKit/ScanScenarios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using TestKit::FoundFile;
using TestKit::ImageBuilder;
using TestKit::KnownFile;
using TestKit::kScanSector;
using Bytes = std::vector<std::uint8_t>;

namespace {

const char* const kAIFF = "AIFF/AIFC Sound";
const char* const kAMR = "Adaptive Multi-Rate";
const char* const kDSS = "Digital Speech Standard";
const char* const kRA = "Real Audio";
const char* const kOGG = "OGG Container";

Bytes readFile(const std::string& path) {
  return TestKit::readFileBytes(path.rfind("samples/", 0) == 0 ? TestKit::samplePath(path.substr(8))
                                                               : TestKit::fixturePath(path));
}

// The sample holds the first 130 bytes of a file whose header declares
// 0xABFD4 + 40 bytes.
Bytes completedRealAudio() {
  Bytes ra = readFile("samples/Real.ra");
  std::mt19937 random(5);
  while (ra.size() < 0xABFD4 + 40) ra.push_back(static_cast<std::uint8_t>(random()));
  return ra;
}

std::vector<KnownFile> knownFiles() {
  const auto file = [](const std::string& path, const char* type, FileInf::EFileType fileType) {
    return KnownFile{path, readFile(path), type, fileType};
  };
  return {
      file("samples/AIFF.aif", kAIFF, FileInf::ftAIFF),
      file("audio/pcm16-44100-stereo.aiff", kAIFF, FileInf::ftAIFF),
      file("audio/pcm16-22050-mono.aiff", kAIFF, FileInf::ftAIFF),
      file("audio/sox-8000.aifc", kAIFF, FileInf::ftAIFC),
      file("audio/sox-8000.8svx", kAIFF, FileInf::ft8SVX),
      file("audio/sox-8000.amr", kAMR, FileInf::ftAMR),
      file("audio/olympus-grown.dss", kDSS, FileInf::ftDSS),
      KnownFile{"Real.ra completed", completedRealAudio(), kRA, FileInf::ftRA},
      file("audio/vorbis.ogg", kOGG, FileInf::ftOGG),
      file("audio/opus.ogg", kOGG, FileInf::ftOGG),
      file("audio/theora-vorbis.ogg", kOGG, FileInf::ftOGG),
      file("samples/Opus.opus", kOGG, FileInf::ftOGG),
      file("samples/FLAC.ogg", kOGG, FileInf::ftOGG),
  };
}

// AMR has no end marker: its walk runs on over whatever follows that reads as
// frames. A file system leaves zeros behind a file's end in its last sector,
// and so do these images behind an AMR file.
void zeroSlackBehindAmr(ImageBuilder& image, const std::vector<KnownFile>& files, const std::vector<std::uint64_t>& at) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].contentType != kAMR) continue;
    const std::uint64_t end = at[i] + files[i].bytes.size();
    std::fill(image.bytes().begin() + static_cast<std::ptrdiff_t>(end),
              image.bytes().begin() + static_cast<std::ptrdiff_t>(TestKit::roundUpToSector(end)), 0);
  }
}

bool ofTheseTypes(const FoundFile& f) {
  for (const char* type : {kAIFF, kAMR, kDSS, kRA, kOGG})
    if (f.contentType == type) return true;
  return false;
}

}  // namespace

TEST(SpeechAndOggScan, FoundByteExactAtSectorStartsInRandomData) {
  const std::vector<KnownFile> files = knownFiles();
  ImageBuilder image(TestKit::sectorStartsImageSize(files, 3 * kScanSector, 3));
  const std::vector<std::uint64_t> at = TestKit::layAtSectorStarts(image, files, 3 * kScanSector, 3);
  zeroSlackBehindAmr(image, files, at);
  std::vector<FoundFile> expected;
  for (std::size_t i = 0; i < files.size(); ++i) expected.push_back(TestKit::foundAt(files[i], at[i]));

  Utils::MemoryDataView view = image.view();
  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);
  EXPECT_EQ(outcome.files, expected);
  for (std::size_t i = 0; i < std::min(outcome.files.size(), files.size()); ++i)
    EXPECT_TRUE(TestKit::sameContent(image.bytesOf(outcome.files[i]), files[i])) << files[i].name;
}

TEST(SpeechAndOggScan, FilesOfAFat32VolumeDeletedOrNot) {
  const std::vector<KnownFile> files = knownFiles();
  const ImageBuilder image = TestKit::fat32VolumeWith(files);
  Utils::MemoryDataView view = image.view();
  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);
  const std::vector<bool> matched = TestKit::expectEachFoundByContent(image, outcome.files, files);
  for (std::size_t i = 0; i < outcome.files.size(); ++i)
    if (!matched[i] && ofTheseTypes(outcome.files[i]))
      ADD_FAILURE() << "unexpected " << ::testing::PrintToString(outcome.files[i]);
}

TEST(SpeechAndOggScan, TwoFilesBackToBack) {
  // The second copy begins at the first sector start behind the first.
  for (const KnownFile& file : knownFiles()) {
    SCOPED_TRACE(file.name);
    const std::vector<KnownFile> pair{file, file};
    ImageBuilder image(TestKit::sectorStartsImageSize(pair, 2 * kScanSector, 0));
    const std::vector<std::uint64_t> at = TestKit::layAtSectorStarts(image, pair, 2 * kScanSector, 0);
    zeroSlackBehindAmr(image, pair, at);
    Utils::MemoryDataView view = image.view();
    const TestKit::ScanOutcome outcome = TestKit::scanView(view);
    EXPECT_EQ(outcome.files, (std::vector<FoundFile>{TestKit::foundAt(file, at[0]), TestKit::foundAt(file, at[1])}));
  }
}

TEST(SpeechAndOggScan, FileCutByOrEndingWithTheEndOfTheImage) {
  struct Case {
    const char* path;
    std::uint64_t kept;  // whole sectors left before the image ends
    std::uint64_t delivered;  // 0: nothing
  };
  const Case cases[] = {
      // Sized by the header: delivered up to the end of the image.
      {"audio/pcm16-44100-stereo.aiff", 10240, 10240},
      // Walked: up to the last whole frame, block or page.
      {"audio/sox-8000.amr", 1024, 1020},  // 78 frames of 13 bytes
      {"audio/olympus-grown.dss", 7680, 7680},
      {"audio/olympus-grown.dss", 13312, 13312},
      {"audio/vorbis.ogg", 4096, 3529},
      // Without its end-of-stream page, ending with the image.
      {"audio/theora-vorbis.ogg", 8192, 7301},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " cut to " + std::to_string(c.kept));
    const Bytes file = readFile(c.path);
    ASSERT_LE(c.kept, file.size());
    constexpr std::uint64_t at = 16 * kScanSector;
    ImageBuilder image(at + c.kept);
    image.place(at, Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(c.kept)));
    Utils::MemoryDataView view = image.view();
    const TestKit::ScanOutcome outcome = TestKit::scanView(view);
    EXPECT_EQ(outcome.result, ErrorCodes::resOK);
    std::vector<FoundFile> found;
    for (const FoundFile& f : outcome.files)
      if (ofTheseTypes(f)) found.push_back(f);
    if (c.delivered == 0) {
      EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
    } else {
      ASSERT_EQ(found.size(), 1u) << ::testing::PrintToString(found);
      EXPECT_EQ(found[0].extents, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{at, at + c.delivered}}));
    }
  }
}

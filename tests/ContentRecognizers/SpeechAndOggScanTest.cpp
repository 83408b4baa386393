// The content scan with every registered type over real IFF/AIFF, AMR, DSS,
// RealAudio and Ogg files: at sector starts in random data, stored (some
// deleted) on a FAT32 volume, back to back, cut by the end of the image and
// ending with it. Every file must come back byte for byte.
//
// Files: the shared samples AIFF.aif, Opus.opus, FLAC.ogg (header pages
// only) and Real.ra (cut short,
// completed with random bytes to the size its header declares); the ffmpeg, sox and grown DSS files of tools/fixtures/make-more-audio-fixtures.sh.
#include "TestKit/Fixtures.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/ScanScenarios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace SpeechAndOggScanTestFile {

using TestKit::ImageBuilder;
using TestKit::KnownFile;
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

KnownFile file(const std::string& path, const char* type, FileInf::EFileType fileType) {
  return KnownFile{path, readFile(path), type, fileType};
}

std::vector<KnownFile> knownFiles() {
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

const TestKit::JudgedTypes kTheseTypes = {kAIFF, kAMR, kDSS, kRA, kOGG};

}  // namespace

TEST(SpeechAndOggScan, FoundByteExactAtSectorStartsInRandomData) {
  TestKit::expectFoundAsLaid(knownFiles(), {.prepare = zeroSlackBehindAmr});
}

TEST(SpeechAndOggScan, FilesOfAFat32VolumeDeletedOrNot) {
  TestKit::expectFoundOnFat32(knownFiles(), kTheseTypes);
}

TEST(SpeechAndOggScan, TwoFilesBackToBack) {
  TestKit::expectEachTwiceBackToBack(knownFiles(), {.firstSector = 2, .prepare = zeroSlackBehindAmr});
}

TEST(SpeechAndOggScan, FileCutByOrEndingWithTheEndOfTheImage) {
  struct Case {
    KnownFile file;
    std::uint64_t kept;  // whole sectors left before the image ends
    std::uint64_t delivered;  // 0: nothing
  };
  const Case cases[] = {
      // Sized by the header: delivered up to the end of the image.
      {file("audio/pcm16-44100-stereo.aiff", kAIFF, FileInf::ftAIFF), 10240, 10240},
      // Walked: up to the last whole frame, block or page.
      {file("audio/sox-8000.amr", kAMR, FileInf::ftAMR), 1024, 1020},  // 78 frames of 13 bytes
      {file("audio/olympus-grown.dss", kDSS, FileInf::ftDSS), 7680, 7680},
      {file("audio/olympus-grown.dss", kDSS, FileInf::ftDSS), 13312, 13312},
      {file("audio/vorbis.ogg", kOGG, FileInf::ftOGG), 4096, 3529},
      // Without its end-of-stream page, ending with the image.
      {file("audio/theora-vorbis.ogg", kOGG, FileInf::ftOGG), 8192, 7301},
  };
  for (const Case& c : cases) {
    ASSERT_LE(c.kept, c.file.bytes.size()) << c.file.name;
    TestKit::expectCutByImageEnd(c.file, c.kept, c.delivered, kTheseTypes);
  }
}

}  // namespace SpeechAndOggScanTestFile

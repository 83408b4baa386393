// The content scan with every registered type over real FLV and RealMedia
// files (the shared samples and ffmpeg's files under tests/fixtures/video):
// at sector starts in random data, on a FAT32 volume (some deleted), back to
// back and cut by the end of the image.
#include "TestKit/Fixtures.h"
#include "TestKit/ScanScenarios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace VideoContainersScanTestFile {

using TestKit::KnownFile;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint64_t kSector = 512;
const char* const kFLV = "Adobe FLV Video";
const char* const kRealMedia = "Real Media";

struct Video {
  const char* name;  // a shared sample, or a file of tests/fixtures/video (with a '-')
  const char* contentType;
  FileInf::EFileType fileType;
  // The size measured when it is not the file's: ffmpeg declares its RealMedia
  // DATA chunk 18 bytes longer than it writes, so the walk ends 10 bytes
  // behind its files; the sample's metadata chunk behind its index ends the
  // walk before it.
  std::int64_t sizeChange = 0;
  std::uint64_t measured = 0;
  // Cut at the last sector start before its end: what is found when that is
  // not the cut (a tag header that no longer fits ends the chain before it).
  std::uint64_t cutFound = 0;
};

const Video kVideos[] = {
    {"Flash.flv", kFLV, FileInf::ftFLV},
    {"flv-44100-stereo.flv", kFLV, FileInf::ftFLV},
    {"flv-22050-mono.flv", kFLV, FileInf::ftFLV, 0, 0, 3575},
    {"flv-keyframes.flv", kFLV, FileInf::ftFLV},
    {"Real.rm", kRealMedia, FileInf::ftRMA, 0, 756},
    {"rm-video.rm", kRealMedia, FileInf::ftRMV, 10},
    {"rm-audio.rm", kRealMedia, FileInf::ftRMA, 10},
};

Bytes videoBytes(const std::string& name) {
  return TestKit::readFileBytes(name.find('-') != std::string::npos ? TestKit::fixturePath("video/" + name)
                                                                     : TestKit::samplePath(name));
}

std::uint64_t measuredSize(const Video& v, std::uint64_t length) {
  return v.measured != 0 ? v.measured : static_cast<std::uint64_t>(static_cast<std::int64_t>(length) + v.sizeChange);
}

std::vector<KnownFile> knownVideos() {
  std::vector<KnownFile> files;
  for (const Video& v : kVideos) {
    Bytes bytes = videoBytes(v.name);
    const std::uint64_t size = measuredSize(v, bytes.size());
    files.push_back({v.name, std::move(bytes), v.contentType, v.fileType, size});
  }
  return files;
}

}  // namespace

TEST(VideoContainersScan, FilesAtSectorStartsInRandomData) {
  TestKit::expectFoundAsLaid(knownVideos(), {.imageSize = 1u << 20});
}

TEST(VideoContainersScan, FilesOfAFat32VolumeDeletedOrNot) {
  TestKit::expectFoundOnFat32(knownVideos());
}

// The second file, at the first sector start behind the first, ends the
// first's walk: a new ".RMF" or "FLV" header is no chunk or tag of it.
TEST(VideoContainersScan, TwoFilesBackToBack) {
  TestKit::expectEachTwiceBackToBack(knownVideos(), {.firstSector = 2, .slackSectors = 6, .zeros = true});
}

// A file that ends with the image is found whole (the image's last sector
// is filled up with random data behind it); one cut by the end of the image
// at a sector boundary is delivered up to that end.
TEST(VideoContainersScan, FileCutByTheEndOfTheImage) {
  const std::vector<KnownFile> files = knownVideos();
  for (std::size_t i = 0; i < files.size(); ++i) {
    const KnownFile& file = files[i];
    const std::uint64_t cut = (file.bytes.size() - 1) / kSector * kSector;
    TestKit::expectCutByImageEnd(file, file.bytes.size(), file.found());
    TestKit::expectCutByImageEnd(file, cut, kVideos[i].cutFound != 0 ? kVideos[i].cutFound : std::min(cut, file.found()));
  }
}

}  // namespace VideoContainersScanTestFile

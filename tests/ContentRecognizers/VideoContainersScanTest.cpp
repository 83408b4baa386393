// The content scan with every registered type over real FLV and RealMedia
// files (the shared samples and ffmpeg's files under tests/fixtures/video):
// at sector starts in random data, on a FAT32 volume (some deleted), back to
// back and cut by the end of the image.
#include "BlockIO/MemoryDataView.h"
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

FoundFile whole(const Video& v, std::uint64_t at, std::uint64_t size) { return {v.contentType, v.fileType, {{at, at + size}}}; }

}  // namespace

TEST(VideoContainersScan, FilesAtSectorStartsInRandomData) {
  const std::vector<KnownFile> files = knownVideos();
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

TEST(VideoContainersScan, FilesOfAFat32VolumeDeletedOrNot) {
  const std::vector<KnownFile> files = knownVideos();
  const ImageBuilder image = TestKit::fat32VolumeWith(files);
  Utils::MemoryDataView view = image.view();
  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);
  const std::vector<bool> matched = TestKit::expectEachFoundByContent(image, outcome.files, files);
  for (std::size_t i = 0; i < outcome.files.size(); ++i)
    if (!matched[i]) ADD_FAILURE() << "unexpected " << ::testing::PrintToString(outcome.files[i]);
}

// The second file, at the first sector start behind the first, ends the
// first's walk: a new ".RMF" or "FLV" header is no chunk or tag of it.
TEST(VideoContainersScan, TwoFilesBackToBack) {
  for (const Video& v : kVideos) {
    SCOPED_TRACE(v.name);
    const Bytes file = videoBytes(v.name);
    ImageBuilder image = ImageBuilder::zeros(2 * roundUpToSector(file.size()) + 8 * kSector);
    const std::uint64_t a = 2 * kSector;
    const std::uint64_t b = roundUpToSector(a + file.size());
    image.place(a, file);
    image.place(b, file);
    Utils::MemoryDataView view = image.view();
    const TestKit::ScanOutcome outcome = TestKit::scanView(view);
    const std::uint64_t size = measuredSize(v, file.size());
    EXPECT_EQ(outcome.files, (std::vector<FoundFile>{whole(v, a, size), whole(v, b, size)}));
  }
}

// A file that ends with the image is found whole (the image's last sector
// is filled up with random data behind it); one cut by the end of the image
// at a sector boundary is delivered up to that end.
TEST(VideoContainersScan, FileCutByTheEndOfTheImage) {
  for (const Video& v : kVideos) {
    const Bytes file = videoBytes(v.name);
    const std::uint64_t measured = measuredSize(v, file.size());
    const std::uint64_t cut = (file.size() - 1) / kSector * kSector;
    for (const std::uint64_t kept : {std::uint64_t{file.size()}, cut}) {
      SCOPED_TRACE(std::string(v.name) + " cut to " + std::to_string(kept));
      constexpr std::uint64_t at = 16 * kSector;
      ImageBuilder image(at + kept);
      image.place(at, Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(kept)));
      Utils::MemoryDataView view = image.view();
      const TestKit::ScanOutcome outcome = TestKit::scanView(view);
      EXPECT_EQ(outcome.result, ErrorCodes::resOK);
      const std::uint64_t size = kept == file.size() ? measured : v.cutFound != 0 ? v.cutFound : std::min(kept, measured);
      EXPECT_EQ(outcome.files, std::vector<FoundFile>{whole(v, at, size)});
    }
  }
}

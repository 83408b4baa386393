// The content scan with every registered type over today's phone formats,
// made by Debian's encoders (tools/fixtures/make-heif-matroska-fixtures.sh):
// HEIC and AVIF pictures (an AVIF sequence too), found by the QuickTime
// recognizer and typed as pictures, and Matroska/WebM movies of known and
// unknown size; at sector starts in random data, on a FAT32 volume (some
// deleted), back to back, cut by the end of the image.
#include "FileInfo/FileTypes.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ScanScenarios.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace HeifMatroskaScanTestFile {

using TestKit::KnownFile;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint64_t kSector = 512;

struct Modern {
  const char* name;  // under tests/fixtures
  const char* contentType;
  FileInf::EFileType fileType;
  const char* extension;  // what the saved file is named with
  FileInf::EFileCategory category;
};

const Modern kFiles[] = {
    {"heif/photo.heic", "QuickTime", FileInf::ftHEIC, "heic", FileInf::fcImage},
    {"heif/heic-thumb-exif.heic", "QuickTime", FileInf::ftHEIC, "heic", FileInf::fcImage},
    {"heif/photo.avif", "QuickTime", FileInf::ftAVIF, "avif", FileInf::fcImage},
    {"heif/sequence.avif", "QuickTime", FileInf::ftAVIF, "avif", FileInf::fcImage},
    {"matroska/vp9-opus.webm", "Matroska/WebM", FileInf::ftWEBM, "webm", FileInf::fcVideo},
    {"matroska/av1.webm", "Matroska/WebM", FileInf::ftWEBM, "webm", FileInf::fcVideo},
    {"matroska/hevc.mkv", "Matroska/WebM", FileInf::ftMKV, "mkv", FileInf::fcVideo},
    {"matroska/live.webm", "Matroska/WebM", FileInf::ftWEBM, "webm", FileInf::fcVideo},
    {"matroska/live-open-clusters.webm", "Matroska/WebM", FileInf::ftWEBM, "webm", FileInf::fcVideo},
};

std::vector<KnownFile> knownFiles() {
  std::vector<KnownFile> files;
  for (const Modern& m : kFiles)
    files.push_back({m.name, TestKit::readFileBytes(TestKit::fixturePath(m.name)), m.contentType, m.fileType, 0});
  return files;
}

}  // namespace

// Saved under their own extension and category: a HEIC is no ".mov" movie.
TEST(HeifMatroskaScan, TypesNameTheirExtensionAndCategory) {
  for (const Modern& m : kFiles) {
    SCOPED_TRACE(m.name);
    const FileInf::FileTypeInfo& info = FileInf::getFileTypeInfo(m.fileType);
    EXPECT_STREQ(info.extension, m.extension);
    EXPECT_EQ(info.category, static_cast<std::uint32_t>(m.category));
  }
}

TEST(HeifMatroskaScan, FilesAtSectorStartsInRandomData) {
  TestKit::expectFoundAsLaid(knownFiles(), {.imageSize = 1u << 20});
}

TEST(HeifMatroskaScan, FilesAtSectorStartsInZeros) {
  TestKit::expectFoundAsLaid(knownFiles(), {.gapSectors = 0, .zeros = true});
}

TEST(HeifMatroskaScan, FilesOfAFat32VolumeDeletedOrNot) {
  TestKit::expectFoundOnFat32(knownFiles());
}

// The second copy's header ends the first's walk: an EBML header or an ftyp
// is no element or item of the first.
TEST(HeifMatroskaScan, TwoFilesBackToBack) {
  TestKit::expectEachTwiceBackToBack(knownFiles(), {.firstSector = 2, .slackSectors = 6, .zeros = true});
}

// A file that ends with the image is found whole; a movie cut by the end of
// the image at a sector boundary is delivered up to that end.
TEST(HeifMatroskaScan, MovieCutByTheEndOfTheImage) {
  for (const KnownFile& file : knownFiles()) {
    TestKit::expectCutByImageEnd(file, file.bytes.size(), file.found());
    if (file.contentType != "Matroska/WebM") continue;
    const std::uint64_t cut = (file.bytes.size() - 1) / kSector * kSector;
    TestKit::expectCutByImageEnd(file, cut, cut);
  }
}

}  // namespace HeifMatroskaScanTestFile

// The content scan with every registered type over real movies (the shared
// camera samples and the ffmpeg files under tests/fixtures/movies): at sector
// starts in random data, stored (some deleted) on a FAT32 volume made by
// mkfs.vfat and mtools, back to back, with head atoms and media data apart,
// and cut by the end of the image. Every movie must come back byte for byte.
#include "BlockIO/MemoryDataView.h"
#include "Foundation/ByteOrder.h"
#include "TestKit/FatImage.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using TestKit::FoundFile;
using TestKit::ImageBuilder;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint64_t kSector = 512;
const char* const kQuickTime = "QuickTime";

struct Movie {
  const char* name;  // a shared sample, or a file of tests/fixtures/movies (with a '-')
  FileInf::EFileType fileType;
  // A TIFF structure inside the movie at a sector start of it, which the scan
  // finds too (it looks inside found files): its offset and length; 0 for none.
  std::uint64_t tiffAt = 0, tiffSize = 0;
};

const Movie kMovies[] = {
    {"QuickTime.mov", FileInf::ftMOV},
    {"QuickTime.m4a", FileInf::ftM4A},
    {"CanonRaw.cr3", FileInf::ftCR3, 13312, 37698},  // a CR3's metadata boxes hold TIFF headers
    {"mp4-plain.mp4", FileInf::ftMP4},
    {"mov-faststart.mov", FileInf::ftMOV},
    {"3gp-plain.3gp", FileInf::ft3GP},
    {"ipod-plain.m4a", FileInf::ftM4A},
    {"video-frag.mp4", FileInf::ftM4V},
};

const char* const kTIFF = "Tagged Image File Format";

// The movie at `at` and what the scan finds inside it, in the scan's order.
void expectAt(const Movie& m, std::uint64_t at, std::uint64_t size, std::vector<FoundFile>& expected);

Bytes movieBytes(const std::string& name) {
  return TestKit::readFileBytes(name.find('-') != std::string::npos ? TestKit::fixturePath("movies/" + name)
                                                                     : TestKit::samplePath(name));
}

std::uint64_t roundUpToSector(std::uint64_t v) { return (v + kSector - 1) / kSector * kSector; }

FoundFile whole(FileInf::EFileType type, std::uint64_t at, std::uint64_t size) {
  return {kQuickTime, type, {{at, at + size}}};
}

void expectAt(const Movie& m, std::uint64_t at, std::uint64_t size, std::vector<FoundFile>& expected) {
  expected.push_back(whole(m.fileType, at, size));
  if (m.tiffSize != 0) expected.push_back({kTIFF, FileInf::ftTIFF, {{at + m.tiffAt, at + m.tiffAt + m.tiffSize}}});
}

}  // namespace

TEST(MovieScan, FilesAtSectorStartsInRandomData) {
  ImageBuilder image(2u << 20);
  std::vector<FoundFile> expected;
  std::vector<Bytes> contents;
  std::uint64_t at = 3 * kSector;
  for (const Movie& m : kMovies) {
    const Bytes file = movieBytes(m.name);
    image.place(at, file);
    expectAt(m, at, file.size(), expected);
    contents.push_back(file);
    at = roundUpToSector(at + file.size()) + 3 * kSector;
  }
  ASSERT_LT(at, image.size());
  Utils::MemoryDataView view = image.view();

  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);
  EXPECT_EQ(outcome.files, expected);
  std::vector<FoundFile> movies;
  for (const FoundFile& f : outcome.files)
    if (f.contentType == kQuickTime) movies.push_back(f);
  ASSERT_EQ(movies.size(), contents.size());
  for (std::size_t i = 0; i < movies.size(); ++i)
    EXPECT_TRUE(image.bytesOf(movies[i]) == contents[i]) << kMovies[i].name;
}

TEST(MovieScan, FilesOfAFat32VolumeDeletedOrNot) {
  TestKit::FatImage volume;
  std::vector<std::string> names;
  for (std::size_t n = 0; n < std::size(kMovies); ++n) {
    names.push_back("M" + std::to_string(n) + ".MOV");
    ASSERT_TRUE(volume.add(names.back(), movieBytes(kMovies[n].name)));
  }
  for (std::size_t n = 1; n < names.size(); n += 3) ASSERT_TRUE(volume.remove(names[n]));

  ImageBuilder image = ImageBuilder::fromBytes(volume.bytes());
  Utils::MemoryDataView view = image.view();
  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);

  // Each stored movie once, with its exact bytes, and the TIFF inside the
  // CR3 when that lands on a sector start; nothing else.
  std::vector<bool> matched(outcome.files.size(), false);
  for (const Movie& m : kMovies) {
    SCOPED_TRACE(m.name);
    const Bytes expected = movieBytes(m.name);
    const auto it = std::find_if(outcome.files.begin(), outcome.files.end(),
                                 [&](const FoundFile& f) { return image.bytesOf(f) == expected; });
    ASSERT_NE(it, outcome.files.end()) << "not found";
    EXPECT_EQ(it->contentType, kQuickTime);
    EXPECT_EQ(it->fileType, m.fileType);
    matched[static_cast<std::size_t>(it - outcome.files.begin())] = true;
    if (m.tiffSize == 0) continue;
    const FoundFile tiff{kTIFF, FileInf::ftTIFF, {{it->begin() + m.tiffAt, it->begin() + m.tiffAt + m.tiffSize}}};
    const auto inner = std::find(outcome.files.begin(), outcome.files.end(), tiff);
    if (inner != outcome.files.end()) matched[static_cast<std::size_t>(inner - outcome.files.begin())] = true;
  }
  for (std::size_t i = 0; i < outcome.files.size(); ++i)
    if (!matched[i]) ADD_FAILURE() << "unexpected " << ::testing::PrintToString(outcome.files[i]);
}

TEST(MovieScan, TwoMoviesBackToBack) {
  for (const Movie& m : kMovies) {
    SCOPED_TRACE(m.name);
    const Bytes file = movieBytes(m.name);
    ImageBuilder image(2 * roundUpToSector(file.size()) + 8 * kSector);
    const std::uint64_t a = 2 * kSector;
    const std::uint64_t b = roundUpToSector(a + file.size());
    image.place(a, file);
    image.place(b, file);
    Utils::MemoryDataView view = image.view();
    const TestKit::ScanOutcome outcome = TestKit::scanView(view);
    std::vector<FoundFile> expected;
    expectAt(m, a, file.size(), expected);
    expectAt(m, b, file.size(), expected);
    EXPECT_EQ(outcome.files, expected);
  }
}

TEST(MovieScan, HeadAndMediaDataApartInEitherOrder) {
  // A faststart movie taken apart: its head atoms and its mdat, 1 MiB of other
  // data between them. The movie comes back whole, in its own order.
  const Bytes file = movieBytes("mp4-faststart.mp4");
  std::size_t split = 0;
  while (std::string(file.begin() + std::ptrdiff_t(split + 4), file.begin() + std::ptrdiff_t(split + 8)) != "mdat")
    split += Utils::loadBE32(&file[split]);
  const Bytes head(file.begin(), file.begin() + std::ptrdiff_t(split));
  const Bytes mdat(file.begin() + std::ptrdiff_t(split), file.end());

  for (bool mdatFirst : {true, false}) {
    SCOPED_TRACE(mdatFirst ? "mdat first" : "head first");
    const Bytes& first = mdatFirst ? mdat : head;
    const Bytes& second = mdatFirst ? head : mdat;
    ImageBuilder image(3u << 20);
    const std::uint64_t a = 4 * kSector;
    const std::uint64_t b = roundUpToSector(a + first.size()) + (1u << 20);
    image.place(a, first);
    image.place(b, second);
    Utils::MemoryDataView view = image.view();
    const TestKit::ScanOutcome outcome = TestKit::scanView(view);
    ASSERT_EQ(outcome.files.size(), 1u);
    const FoundFile expected{kQuickTime, FileInf::ftMP4,
                             mdatFirst ? std::vector<std::pair<std::uint64_t, std::uint64_t>>{{b, b + head.size()}, {a, a + mdat.size()}}
                                       : std::vector<std::pair<std::uint64_t, std::uint64_t>>{{a, a + head.size()}, {b, b + mdat.size()}}};
    EXPECT_EQ(outcome.files[0], expected);
    EXPECT_TRUE(image.bytesOf(outcome.files[0]) == file);
  }
}

TEST(MovieScan, MovieCutByTheEndOfTheImage) {
  // A movie cut in its media data keeps what was written, whether its movie
  // atom came first (faststart) or was lost with the end (ffmpeg's plain
  // layout: ftyp and the cut mdat remain, for a repair tool to rebuild).
  const Bytes faststart = movieBytes("mp4-faststart.mp4");
  const Bytes plain = movieBytes("mp4-plain.mp4");
  const std::uint64_t at = 4 * kSector;
  const std::uint64_t kept = 10 * kSector;  // the head and part of the media data
  ASSERT_LT(kept, faststart.size());
  for (const Bytes* file : {&faststart, &plain}) {
    ImageBuilder image(at + kept);
    image.place(at, Bytes(file->begin(), file->begin() + std::ptrdiff_t(kept)));
    Utils::MemoryDataView view = image.view();
    const TestKit::ScanOutcome outcome = TestKit::scanView(view);
    EXPECT_EQ(outcome.files, std::vector<FoundFile>{whole(FileInf::ftMP4, at, kept)});
  }
}

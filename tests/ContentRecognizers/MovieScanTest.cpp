// The content scan with every registered type over real movies (the shared
// camera samples and the ffmpeg files under tests/fixtures/movies): at sector
// starts in random data, stored (some deleted) on a FAT32 volume made by
// mkfs.vfat and mtools, back to back, with head atoms and media data apart,
// and cut by the end of the image. Every movie must come back byte for byte.
#include "BlockIO/MemoryDataView.h"
#include "Foundation/ByteOrder.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/RecognizerRun.h"
#include "TestKit/ScanScenarios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace MovieScanTestFile {

using TestKit::FoundFile;
using TestKit::ImageBuilder;
using TestKit::KnownFile;
using TestKit::roundUpToSector;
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

std::vector<KnownFile> knownMovies() {
  std::vector<KnownFile> files;
  for (const Movie& m : kMovies) files.push_back({m.name, movieBytes(m.name), kQuickTime, m.fileType});
  return files;
}

FoundFile whole(FileInf::EFileType type, std::uint64_t at, std::uint64_t size) {
  return {kQuickTime, type, {{at, at + size}}};
}

void expectAt(const Movie& m, std::uint64_t at, std::uint64_t size, std::vector<FoundFile>& expected) {
  expected.push_back(whole(m.fileType, at, size));
  if (m.tiffSize != 0) expected.push_back({kTIFF, FileInf::ftTIFF, {{at + m.tiffAt, at + m.tiffAt + m.tiffSize}}});
}

}  // namespace

TEST(MovieScan, FilesAtSectorStartsInRandomData) {
  const std::vector<KnownFile> files = knownMovies();
  ImageBuilder image(2u << 20);
  ASSERT_LT(TestKit::sectorStartsImageSize(files, 3 * kSector, 3, 0), image.size());
  const std::vector<std::uint64_t> at = TestKit::layAtSectorStarts(image, files, 3 * kSector, 3);
  std::vector<FoundFile> expected;
  for (std::size_t i = 0; i < files.size(); ++i) expectAt(kMovies[i], at[i], files[i].bytes.size(), expected);
  Utils::MemoryDataView view = image.view();

  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);
  EXPECT_EQ(outcome.files, expected);
  std::vector<FoundFile> movies;
  for (const FoundFile& f : outcome.files)
    if (f.contentType == kQuickTime) movies.push_back(f);
  ASSERT_EQ(movies.size(), files.size());
  for (std::size_t i = 0; i < movies.size(); ++i)
    EXPECT_TRUE(image.bytesOf(movies[i]) == files[i].bytes) << kMovies[i].name;
}

TEST(MovieScan, FilesOfAFat32VolumeDeletedOrNot) {
  const std::vector<KnownFile> files = knownMovies();
  const ImageBuilder image = TestKit::fat32VolumeWith(files);
  Utils::MemoryDataView view = image.view();
  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);

  // Each stored movie once, with its exact bytes, and the TIFF inside the
  // CR3 when that lands on a sector start; nothing else.
  std::vector<bool> matched = TestKit::expectEachFoundByContent(image, outcome.files, files);
  for (std::size_t n = 0; n < files.size(); ++n) {
    const Movie& m = kMovies[n];
    if (m.tiffSize == 0) continue;
    const auto movie = std::find_if(outcome.files.begin(), outcome.files.end(),
                                    [&](const FoundFile& f) { return image.bytesOf(f) == files[n].bytes; });
    if (movie == outcome.files.end()) continue;  // already a failure
    const FoundFile tiff{kTIFF, FileInf::ftTIFF, {{movie->begin() + m.tiffAt, movie->begin() + m.tiffAt + m.tiffSize}}};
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

TEST(MovieScan, WholeMovieInsideTheClaimOfOneStoredInPieces) {
  // A movie the file system stored in pieces (ffmpeg's plain layout: ftyp,
  // wide, mdat, then the movie atom, which lies in a later piece), and a
  // whole movie in the bytes its atoms claim. The broken one keeps what is
  // its own; the whole one comes back byte for byte.
  const Bytes broken = movieBytes("mov-plain.mov");
  const Bytes whole = movieBytes("mp4-plain.mp4");
  const std::uint64_t mdatEnd = 5743;  // ftyp 20, wide 8, mdat 5715, then moov
  ASSERT_EQ(std::string(broken.begin() + 5747, broken.begin() + 5751), "moov");
  const std::uint64_t a = 4 * kSector;
  struct Row {
    const char* name;
    std::uint64_t firstPiece;  // the broken movie's bytes laid at a
    Bytes atomAfterMdat;       // bytes of another file laid at a + mdatEnd
    std::uint64_t wholeAt;
    std::uint64_t brokenEnd;   // where the broken movie is expected to end
  };
  // Another file's bytes that pass as an atom with a size to the image's end
  // (on the camera card: 1.25 GB).
  constexpr std::uint64_t imageSize = 1u << 20;
  const std::uint64_t atomSize = imageSize - a - mdatEnd;
  const Bytes atom = {std::uint8_t(atomSize >> 24), std::uint8_t(atomSize >> 16), std::uint8_t(atomSize >> 8),
                      std::uint8_t(atomSize), 'K', 'q', '7', 'x'};
  const Row rows[] = {
      // The first piece is two sectors; the whole movie lies where the mdat
      // size says the media data goes on.
      {"inside the media data", 2 * kSector, {}, a + 2 * kSector, a + 2 * kSector},
      // The first piece holds all the media data; the index's place holds
      // another file's bytes, the whole movie lies behind them.
      {"behind an atom of another file", mdatEnd, atom, roundUpToSector(a + mdatEnd + 8) + 4 * kSector, a + mdatEnd},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ImageBuilder image(imageSize);
    image.place(a, std::span(broken).first(row.firstPiece));
    if (!row.atomAfterMdat.empty()) image.place(a + mdatEnd, row.atomAfterMdat);
    image.place(row.wholeAt, whole);
    Utils::MemoryDataView view = image.view();
    const TestKit::ScanOutcome outcome = TestKit::scanView(view);
    EXPECT_EQ(outcome.result, ErrorCodes::resOK);
    const std::vector<FoundFile> expected{{kQuickTime, FileInf::ftMOV, {{a, row.brokenEnd}}},
                                          {kQuickTime, FileInf::ftMP4, {{row.wholeAt, row.wholeAt + whole.size()}}}};
    EXPECT_EQ(outcome.files, expected);
    if (outcome.files.size() == 2) {
      EXPECT_TRUE(image.bytesOf(outcome.files[1]) == whole);
    }
  }
}

}  // namespace MovieScanTestFile

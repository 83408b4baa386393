// Movies cut short or with bytes changed, hostile structures, and the files of
// other formats that the QuickTime handler sees because its one-byte pattern
// compares nothing: every parse ends with a result, never a crash, a hang or
// a read outside the data (run this binary under the sanitizer build too).

#include "FileInfo/FileIdentification.h"
#include "FileInfo/QuickTime/FileTypeQuickTime.h"
#include "FileInfo/QuickTime/QTParserNew.h"

#include "AtomBytes.h"
#include "BlockIO/MemoryDataView.h"
#include "FileInfo/HandlerTestKit.h"
#include "Foundation/ByteOrder.h"
#include "TestKit/Damage.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <set>
#include <string>
#include <vector>

namespace QuickTimeDamagedMoviesTestFile {

using namespace FileInf;
using namespace AtomBytes;

namespace {

// HEIF pictures too: the same parser walks and types them.
const char* const kMovies[] = {"movies/mp4-plain.mp4", "movies/mov-faststart.mov", "movies/3gp-frag.3gp",
                               "movies/ipod-plain.m4a",  "heif/photo.heic",          "heif/photo.avif",
                               "heif/sequence.avif"};
const char* const kSamples[] = {"QuickTime.mov", "QuickTime.m4a", "CanonRaw.cr3"};

std::vector<Bytes> realMovies() {
  std::vector<Bytes> out;
  for (const char* f : kMovies) out.push_back(TestKit::readFileBytes(TestKit::fixturePath(f)));
  for (const char* f : kSamples) out.push_back(TestKit::readFileBytes(TestKit::samplePath(f)));
  return out;
}

// Every atom header's position, top level and inside the containers.
void headerPositions(const Bytes& b, std::size_t begin, std::size_t end, int depth, std::vector<std::size_t>& out) {
  static const std::set<std::string> containers = {"moov", "trak", "mdia", "minf", "stbl",
                                                    "udta", "meta", "iprp", "ipco"};
  std::size_t p = begin;
  while (depth < 8 && end - p >= 8 && p < end) {
    const std::size_t size = Utils::loadBE32(&b[p]);
    if (size < 8 || size > end - p) return;
    out.push_back(p);
    const std::string type(b.begin() + std::ptrdiff_t(p + 4), b.begin() + std::ptrdiff_t(p + 8));
    // An ISO meta box (a picture's) has a version and flags before its children.
    const bool fullBox = type == "meta" && size >= 12 && Utils::loadBE32(&b[p + 8]) == 0;
    if (containers.count(type)) headerPositions(b, p + (fullBox ? 12 : 8), p + size, depth + 1, out);
    p += size;
  }
}

// Everything this subsystem does with a movie: the parser with every layout,
// its sample tables, and identification.
void exercise(const Bytes& bytes) {
  Utils::MemoryDataView view(bytes);
  QTParserNew parser(view, 0, ~std::uint64_t{0});
  for (auto layout : {qtlContiguous, qtlContiguousZeroSizeMdat, qtlDetachedMdatFront, qtlDetachedMdatBack})
    parser.setLayoutEnabled(layout, true);
  if (succeeded(parser.parse(7))) {
    for (const auto& e : parser.extentList()) ASSERT_LE(e.end(), bytes.size());
    QTParserNew::SampleLocations samples;
    try {
      // A damaged movie's samples may be refused: only the bounds count here.
      (void)parser.collectVideoSampleLocations(parser.file(), samples);
    } catch (const Utils::DataAccessError&) {
    }
  }
  const auto info = getFileInformation(bytes.data(), bytes.size());
  ASSERT_NE(info, nullptr);
}

}  // namespace

TEST(DamagedMoviesTest, CutAtEveryAtomBoundary) {
  TestKit::QuietLog quiet;
  for (const Bytes& movie : realMovies()) {
    std::vector<std::size_t> cuts;
    headerPositions(movie, 0, movie.size(), 0, cuts);
    ASSERT_GT(cuts.size(), 10u);
    for (std::size_t p : std::vector<std::size_t>(cuts)) {
      for (std::size_t d : {1, 4, 7, 8, 9, 15, 16, 17, 40}) cuts.push_back(p + d);
    }
    for (std::size_t cut : cuts) {
      if (cut > movie.size()) continue;
      SCOPED_TRACE(cut);
      exercise(TestKit::cutAt(movie, cut));
      if (HasFatalFailure()) return;
    }
  }
}

TEST(DamagedMoviesTest, SizesAndTypesChanged) {
  TestKit::QuietLog quiet;
  for (const Bytes& movie : realMovies()) {
    std::vector<std::size_t> headers;
    headerPositions(movie, 0, movie.size(), 0, headers);
    for (std::size_t p : headers) {
      // Every byte of the size and the type, and the field after the header
      // (a version byte, a count, a 64-bit size).
      TestKit::forEachByteChanged(movie, p, p + 16, {0xFF, 0x80, 0x10, 0x01}, exercise);
      if (HasFailure()) return;
      for (std::uint32_t size : {0u, 1u, 7u, 8u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        Bytes damaged = movie;
        const Bytes s = be32(size);
        std::copy(s.begin(), s.end(), damaged.begin() + std::ptrdiff_t(p));
        exercise(damaged);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// HEIF pictures whose item locations decide how far the atom walk goes: every
// byte of the meta atom changed, and the pictures cut at every byte.
TEST(DamagedMoviesTest, PictureItemLocationsDamaged) {
  TestKit::QuietLog quiet;
  for (const Bytes& picture : {TestKit::readFileBytes(TestKit::fixturePath("heif/heic-two-mdat.heic")),
                               TestKit::readFileBytes(TestKit::samplePath("QuickTime.heic"))}) {
    const std::size_t meta = Utils::loadBE32(&picture[0]);  // behind ftyp
    ASSERT_EQ(std::string(picture.begin() + std::ptrdiff_t(meta + 4), picture.begin() + std::ptrdiff_t(meta + 8)),
              "meta");
    const std::size_t metaEnd = meta + Utils::loadBE32(&picture[meta]);
    TestKit::forEachByteChanged(picture, meta, metaEnd, {0xFF, 0x80, 0x10, 0x01}, exercise);
    if (HasFailure()) return;
    for (std::size_t cut = meta; cut <= picture.size(); ++cut) {
      SCOPED_TRACE(cut);
      exercise(TestKit::cutAt(picture, cut));
      if (HasFatalFailure()) return;
    }
  }
}

TEST(DamagedMoviesTest, HostileStructures) {
  TestKit::QuietLog quiet;
  // Containers nested 10,000 deep, with no media data.
  Bytes nested = atom("free");
  for (int i = 0; i < 10000; ++i) nested = cat({be32(std::uint32_t(8 + nested.size())), text("moov"), nested});
  // A sample-size atom that claims 10,000,000 listed sizes in 20 bytes, with a
  // mdat found behind the head.
  const Bytes claims = cat({atom("moov", {videoTrak({atom("stsz", {be32(0), be32(0), be32(10'000'000)}),
                                                     stsc({{1, 10'000'000}}), stco({200})})}),
                            Bytes(64, 'x'), atom("mdat", {zeros(64)})});
  for (const Bytes& image : {nested, claims}) {
    Utils::MemoryDataView view(image);
    QTParserNew parser(view, 0, ~std::uint64_t{0});
    for (auto layout : {qtlContiguous, qtlContiguousZeroSizeMdat, qtlDetachedMdatFront, qtlDetachedMdatBack})
      parser.setLayoutEnabled(layout, true);
    EXPECT_TRUE(failed(parser.parse(7)));
    EXPECT_FALSE(HandlerTestKit::analyzeBytes(&FileTypeQuickTime::create, image).accepted());
  }

  // A 64-bit mdat size that would wrap positions around: the media data is
  // taken as cut at the end of the data, nothing past it.
  const Bytes wrap = cat({atom("moov"), be32(1), text("mdat"), be64(~std::uint64_t{0} - 4), zeros(8)});
  Utils::MemoryDataView view(wrap);
  QTParserNew parser(view, 0, ~std::uint64_t{0});
  parser.setLayoutEnabled(qtlContiguous, true);
  ASSERT_EQ(parser.parse(7), ParseResult::Parsed);
  ASSERT_EQ(parser.extentList().size(), 1u);
  EXPECT_EQ(parser.extentList().front(), Utils::Extent(0, wrap.size()));
}

TEST(DamagedMoviesTest, OtherFormatsKeepTheirIdentification) {
  TestKit::QuietLog quiet;
  // The samples the QuickTime handler may take; HEIC is an ISO media file too.
  const std::set<std::string> movies = {"QuickTime.mov", "QuickTime.m4a", "CanonRaw.cr3", "QuickTime.heic"};
  DIR* dir = opendir(TestKit::samplePath("").c_str());
  ASSERT_NE(dir, nullptr) << TestKit::samplePath("");
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  closedir(dir);
  ASSERT_GT(names.size(), 100u);
  std::size_t accepted = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const Bytes bytes = TestKit::readFileBytes(TestKit::samplePath(name));
    const auto analysis = HandlerTestKit::analyzeBytes(&FileTypeQuickTime::create, bytes);
    EXPECT_EQ(analysis.accepted(), movies.count(name) == 1);
    accepted += analysis.accepted() ? 1 : 0;
  }
  EXPECT_EQ(accepted, movies.size());
}

}  // namespace QuickTimeDamagedMoviesTestFile

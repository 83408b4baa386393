// The QuickTime recognizer over real movies: the type from their brands and
// tracks, the whole file as its extent, head atoms and media data found apart
// in either order, and damaged movies that end with a result.
#include "ContentRecognizers/ContentRecognizerQuickTime.h"

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/SparseDataView.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"
#include "TestKit/Fixtures.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ContentRecognizerQuickTimeTestFile {

using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;
using Extents = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

namespace {

constexpr std::uint64_t MiB = 1 << 20;

Bytes movie(const std::string& name) {
  return TestKit::readFileBytes(name.find('-') != std::string::npos ? TestKit::fixturePath("movies/" + name)
                                                                     : TestKit::samplePath(name));
}

// A faststart movie split into its head atoms and its mdat (the last atom).
struct Split {
  Bytes head, mdat;
};
Split split(const Bytes& bytes) {
  std::size_t p = 0;
  while (std::string(bytes.begin() + std::ptrdiff_t(p + 4), bytes.begin() + std::ptrdiff_t(p + 8)) != "mdat")
    p += Utils::loadBE32(&bytes.at(p));
  return {Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(p)), Bytes(bytes.begin() + std::ptrdiff_t(p), bytes.end())};
}

// Deterministic noise, standing for another file's bytes.
Bytes foreign(std::size_t n) {
  Bytes b(n);
  std::uint32_t state = 99;
  for (auto& v : b) {
    state = state * 1103515245u + 12345u;
    v = std::uint8_t(state >> 16);
  }
  return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct QuietLog {
  QuietLog() : level(Log::globalLevel) { Log::globalLevel = Log::llError + 1; }
  ~QuietLog() { Log::globalLevel = level; }
  int level;
};

}  // namespace

TEST(ContentRecognizerQuickTime, RealMoviesWholeAndTypedByTheirBrands) {
  QuietLog quiet;
  const struct {
    const char* name;
    FileInf::EFileType type;
  } rows[] = {
      {"mp4-plain.mp4", FileInf::ftMP4},       {"mp4-faststart.mp4", FileInf::ftMP4}, {"mp4-frag.mp4", FileInf::ftMP4},
      {"mov-plain.mov", FileInf::ftMOV},       {"3gp-plain.3gp", FileInf::ft3GP},     {"3g2-frag.3g2", FileInf::ft3G2},
      {"psp-plain.mp4", FileInf::ftMP4},       {"ipod-plain.m4a", FileInf::ftM4A},    {"video-plain.mp4", FileInf::ftM4V},
      {"QuickTime.mov", FileInf::ftMOV},       {"QuickTime.m4a", FileInf::ftM4A},     {"CanonRaw.cr3", FileInf::ftCR3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Bytes bytes = movie(row.name);
    // Something else follows the movie on the device.
    Utils::MemoryDataView view(cat({bytes, foreign(4096)}));
    const auto outcome = TestKit::runRecognizer(&ContentRecognizerQuickTime::create, view);
    EXPECT_TRUE(outcome.validated);
    ASSERT_EQ(outcome.files.size(), 1u);
    EXPECT_EQ(outcome.files[0].fileType, row.type);
    EXPECT_EQ(outcome.files[0].extents, (Extents{{0, bytes.size()}}));
  }
}

TEST(ContentRecognizerQuickTime, HeadAndMediaDataApart) {
  QuietLog quiet;
  const Split s = split(movie("mp4-faststart.mp4"));
  const std::uint64_t H = s.head.size(), M = s.mdat.size();
  Bytes zeroSize = cat({s.head, s.mdat});
  std::fill_n(zeroSize.begin() + std::ptrdiff_t(H), 4, 0);
  // The faststart file's video samples end here (ffprobe, tests/fixtures/movies/expected.tsv).
  constexpr std::uint64_t videoEnd = 7032;
  const struct {
    const char* name;
    Bytes image;
    Extents extents;  // empty: no file
  } rows[] = {
      {"MdatThenHead1MiBLater", cat({s.mdat, foreign(MiB), s.head}), {{M + MiB, M + MiB + H}, {0, M}}},
      {"HeadThenMdat1MiBLater", cat({s.head, foreign(MiB), s.mdat}), {{0, H}, {H + MiB, H + MiB + M}}},
      {"ZeroSizeMdat", zeroSize, {{0, videoEnd}}},
      {"HeadAlone", cat({s.head, foreign(MiB)}), {}},
      {"MdatAlone", cat({s.mdat, foreign(MiB)}), {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Utils::MemoryDataView view(row.image);
    const auto outcome = TestKit::runRecognizer(&ContentRecognizerQuickTime::create, view);
    if (row.extents.empty()) {
      EXPECT_FALSE(outcome.claimed());
      continue;
    }
    ASSERT_EQ(outcome.files.size(), 1u);
    EXPECT_EQ(outcome.files[0].fileType, FileInf::ftMP4);
    EXPECT_EQ(outcome.files[0].extents, row.extents);
  }

  // 129 MiB between the media data and its head: beyond the search, no file.
  HandlerTestKit::SparseDataView far(M + 129 * MiB + H + MiB);
  far.put(0, s.mdat);
  far.put(M + 129 * MiB, s.head);
  EXPECT_FALSE(TestKit::runRecognizer(&ContentRecognizerQuickTime::create, far).claimed());
}

TEST(ContentRecognizerQuickTime, DamagedMoviesEndWithAResult) {
  QuietLog quiet;
  for (const char* name : {"mp4-faststart.mp4", "mov-plain.mov", "QuickTime.m4a"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = movie(name);
    for (std::size_t cut = 0; cut <= bytes.size(); cut += 61) {
      Utils::MemoryDataView view(Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut)));
      const auto outcome = TestKit::runRecognizer(&ContentRecognizerQuickTime::create, view);
      EXPECT_FALSE(outcome.dataAccessError);
      for (const auto& f : outcome.files)
        for (const auto& [begin, end] : f.extents) ASSERT_LE(end, cut);
    }
    for (std::size_t at = 0; at < std::min<std::size_t>(bytes.size(), 2048); at += 3) {
      Bytes damaged = bytes;
      damaged[at] ^= 0xA5;
      Utils::MemoryDataView view(damaged);
      const auto outcome = TestKit::runRecognizer(&ContentRecognizerQuickTime::create, view);
      EXPECT_FALSE(outcome.dataAccessError);
      for (const auto& f : outcome.files)
        for (const auto& [begin, end] : f.extents) ASSERT_LE(end, damaged.size());
    }
  }
}

}  // namespace ContentRecognizerQuickTimeTestFile

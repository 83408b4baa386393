// Korg songs: two signature bytes validate; the header's tables and block
// sums decide, its fields give the size, and 484-byte records may follow.
#include "ContentRecognizers/ContentRecognizerKorgSong.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/ByteConcat.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/GeneratedDataView.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ContentRecognizerKorgSongTestFile {

using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;

namespace {

using TestKit::putBE32;

struct Song {
  std::uint8_t kind = 'P';
  std::uint8_t one = 1;
  std::uint32_t A = 0;  // record area; 0: not at the computed size
  std::uint32_t B = 100, C = 200;
  std::uint8_t N = 2;
  std::vector<std::pair<std::size_t, std::uint8_t>> slots = {{0, 0}, {7, 5}};
  std::vector<std::pair<std::size_t, std::uint32_t>> entries = {{0, 150}, {5, 100}};
  std::uint32_t D = 0, E = 0, F = 2064, G = 1064, H = 1000;

  std::uint64_t size() const { return std::uint64_t{F} + C - B; }
  Bytes header() const {
    Bytes b(1064, 0);
    std::memcpy(b.data(), "KORG", 4);
    b[4] = kind;
    b[5] = one;
    putBE32(b, 20, A);
    putBE32(b, 32, B);
    putBE32(b, 36, C);
    for (const auto& [i, v] : entries) putBE32(b, 40 + 4 * i, v);
    b[843] = N;
    std::memset(b.data() + 844, 0xFF, 200);
    for (const auto& [i, v] : slots) b[844 + i] = v;
    putBE32(b, 1044, D);
    putBE32(b, 1048, E);
    putBE32(b, 1052, F);
    putBE32(b, 1056, G);
    putBE32(b, 1060, H);
    return b;
  }
};

template <typename Change>
Song with(Change change) {
  Song s;
  change(s);
  return s;
}

// A record whose first 96 words (little-endian) are `words`, then zeros.
Bytes record(std::vector<std::uint32_t> words) {
  Bytes b(484, 0);
  for (std::size_t i = 0; i < words.size(); ++i) TestKit::putLE32(b, 4 * i, words[i]);
  return b;
}

const Bytes kValidRecord = record({0, 0, 5, 200});

TestKit::RecognizerOutcome recognize(const Bytes& bytes) {
  Utils::MemoryDataView view(bytes);
  return TestKit::runRecognizer(&ContentRecognizerKorgSong::create, view);
}

}  // namespace

TEST(ContentRecognizerKorgSong, ValidatesTwoSignatureBytes) {
  struct Case {
    std::uint8_t kind;
    std::uint8_t one;
    bool valid;
  };
  for (const Case& c : {Case{'P', 1, true}, Case{'c', 1, true}, Case{'p', 1, false}, Case{'C', 1, false},
                        Case{'P', 2, false}}) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c.kind)) + std::to_string(c.one));
    // A header that fails the analysis: validation alone decides here.
    const Song s = with([&c](Song& x) { x.kind = c.kind, x.one = c.one, x.C = x.B; });
    const TestKit::RecognizerOutcome outcome = recognize(s.header() + Bytes(2000, 0));
    EXPECT_EQ(outcome.validated, c.valid);
    EXPECT_FALSE(outcome.claimed());
  }
  EXPECT_TRUE(recognize(Bytes{'K', 'O', 'R', 'G', 'P', 1, 0}).dataAccessError);
}

TEST(ContentRecognizerKorgSong, HeaderTablesAndSumsDecide) {
  struct Case {
    const char* name;
    Song song;
    std::uint64_t size;  // reported; 0: no file
  };
  const Case cases[] = {
      {"Valid", Song{}, 2164},
      {"RecordAreaElsewhere", with([](Song& s) { s.A = 5000; }), 2164},
      {"EmptyBounds", with([](Song& s) { s.C = s.B; }), 0},
      {"NoSlots", with([](Song& s) { s.N = 0, s.slots.clear(); }), 0},
      {"TooManySlots", with([](Song& s) { s.N = 201; }), 0},
      {"AllSlots",
       with([](Song& s) {
         s.N = 200;
         s.slots.clear();
         for (std::size_t i = 0; i < 200; ++i) s.slots.emplace_back(i, static_cast<std::uint8_t>(i));
         for (std::size_t i = 0; i < 200; ++i) s.entries.emplace_back(i, 199);
       }),
       2164},
      {"SlotIndex200", with([](Song& s) { s.slots = {{0, 0}, {7, 200}}; }), 0},
      {"SlotIndex254", with([](Song& s) { s.slots = {{0, 0}, {7, 254}}; }), 0},
      {"EntryAtUpperBound", with([](Song& s) { s.entries = {{0, 200}, {5, 100}}; }), 0},
      {"EntryBelowLowerBound", with([](Song& s) { s.entries = {{0, 99}, {5, 100}}; }), 0},
      {"CountDisagrees", with([](Song& s) { s.N = 3; }), 0},
      {"FirstBlockOnly", with([](Song& s) { s.E = 12345; }), 2164},
      {"FirstBlockShort", with([](Song& s) { s.H = 999; }), 0},
      {"TwoBlocks", with([](Song& s) { s.D = 2064, s.E = 500, s.F = 2564; }), 2664},
      {"SecondBlockShort", with([](Song& s) { s.D = 2064, s.E = 499, s.F = 2564; }), 0},
      {"SecondBlockAway", with([](Song& s) { s.D = 2065, s.E = 499, s.F = 2564; }), 0},
      // In 32 bits G + H wraps to F and passes.
      {"FirstBlockWraps", with([](Song& s) { s.G = 0xFFFFF000, s.H = 0x2000, s.F = 0x1000; }), 0},
      // In 32 bits F + C - B wraps to a small size the scan would keep.
      {"SizeWraps", with([](Song& s) { s.G = 0xFFFFFF00, s.H = 0, s.F = 0xFFFFFF00, s.C = 0x200; }),
       0xFFFFFF00ULL + 0x200 - 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestKit::RecognizerOutcome outcome = recognize(c.song.header() + Bytes(4000, 0));
    EXPECT_FALSE(outcome.dataAccessError);
    if (c.size == 0) {
      EXPECT_FALSE(outcome.claimed());
    } else {
      EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{c.size});
    }
  }
}

TEST(ContentRecognizerKorgSong, RecordsBehindTheBlocks) {
  const Song song = with([](Song& s) { s.A = 2164; });
  const Bytes head = song.header() + Bytes(2164 - 1064, 0x11);
  struct Case {
    const char* name;
    Bytes records;
    std::uint64_t size;
  };
  const Case cases[] = {
      {"NoRecord", record({7}), 2164},
      {"ThreeRecords", kValidRecord + kValidRecord + kValidRecord + record({0}), 2164 + 3 * 484},
      {"AllWordsZero", kValidRecord + record({0}), 2164 + 484},
      {"NoWordZero",
       [] {
         std::vector<std::uint32_t> w(96, 9);
         w[0] = 0;
         return kValidRecord + record(w);
       }(),
       2164 + 484},
      {"WordAbove200", kValidRecord + record({0, 0, 5, 201}), 2164 + 484},
      {"FirstWordSet", kValidRecord + record({1, 0, 5}), 2164 + 484},
      // Stored 00 00 00 05: little-endian that is far above 200.
      {"BigEndianWord", kValidRecord + record({0, 0, 0x05000000}), 2164 + 484},
      // The data ends behind two records: the song ends there.
      {"DataEndsBehindRecords", kValidRecord + kValidRecord, 2164 + 2 * 484},
      {"DataEndsInARecord", kValidRecord + Bytes(kValidRecord.begin(), kValidRecord.begin() + 300), 2164 + 484},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = head + c.records;
    const TestKit::RecognizerOutcome outcome = recognize(bytes);
    EXPECT_FALSE(outcome.dataAccessError);
    EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{c.size});
    ASSERT_EQ(outcome.files.size(), 1u);
    EXPECT_EQ(outcome.files[0].size(), std::min<std::uint64_t>(c.size, bytes.size()));
  }
}

TEST(ContentRecognizerKorgSong, RecordsPastTheLargestSizeAreNoFile) {
  // The records start 1000 bytes below 128 MiB and go on: the song could
  // only be refused.
  constexpr std::uint64_t area = (128u << 20) - 1000;
  const Song song = with([](Song& s) {
    s.A = static_cast<std::uint32_t>(area), s.F = static_cast<std::uint32_t>(area - 100), s.G = 1064;
    s.H = s.F - 1064;
  });
  const Bytes head = song.header();
  TestKit::GeneratedDataView view(area + 100 * 484, [&head](std::uint64_t x) -> std::uint8_t {
    if (x < head.size()) return head[x];
    if (x < area) return 0;
    return kValidRecord[(x - area) % 484];
  });
  const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(&ContentRecognizerKorgSong::create, view);
  EXPECT_FALSE(outcome.dataAccessError);
  EXPECT_FALSE(outcome.claimed());
}

TEST(ContentRecognizerKorgSong, HeaderCutByTheDataIsNoFile) {
  const Bytes header = Song{}.header();
  const TestKit::RecognizerOutcome outcome = recognize(Bytes(header.begin(), header.begin() + 1063));
  EXPECT_TRUE(outcome.validated);
  EXPECT_TRUE(outcome.dataAccessError);
  EXPECT_FALSE(outcome.claimed());
}

}  // namespace ContentRecognizerKorgSongTestFile

#include "BlockIO/DataViewSearchDb.h"
#include "BlockIO/MemoryDataView.h"
#include "BlockIO/SubsetDataView.h"
#include "TestKit/FaultyDataView.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LogCapture.h"
#include "Foundation/Log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace DataViewSearchDbTestFile {

using Utils::DataViewSearchDb;

namespace {

constexpr std::uint64_t kChunk = 524288;

const std::vector<std::uint8_t> kJpeg = {0xFF, 0xD8, 0xFF};
const std::vector<std::uint8_t> kFtyp = {'f', 't', 'y', 'p'};
const std::vector<std::uint8_t> kMoov = {'m', 'o', 'o', 'v'};

void place(std::vector<std::uint8_t>& image, std::uint64_t at, const std::vector<std::uint8_t>& bytes) {
  std::memcpy(image.data() + at, bytes.data(), bytes.size());
}

// What the cache answers: the first start in [begin, min(end, size)); the match
// may run past end but not past the view.
std::int64_t reference(const std::vector<std::uint8_t>& hay, const std::vector<std::uint8_t>& pat,
                       std::uint64_t begin, std::uint64_t end) {
  end = std::min<std::uint64_t>(end, hay.size());
  for (std::uint64_t j = begin; j < end && j + pat.size() <= hay.size(); ++j)
    if (std::memcmp(hay.data() + j, pat.data(), pat.size()) == 0) return static_cast<std::int64_t>(j);
  return -1;
}

// 2.5 MiB of real files (JPEG and MP4 samples, repeated) with the JPEG start
// code and "ftyp" written across the 524,288 and 1,048,576 chunk boundaries
// and at the very end.
std::vector<std::uint8_t> buildImage() {
  const auto jpeg = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  const auto m4a = TestKit::readFileBytes(TestKit::samplePath("QuickTime.m4a"));
  const auto mov = TestKit::readFileBytes(TestKit::samplePath("QuickTime.mov"));
  std::vector<std::uint8_t> image;
  while (image.size() < 5 * kChunk) {
    for (const auto* file : {&jpeg, &m4a, &mov}) image.insert(image.end(), file->begin(), file->end());
    image.push_back(0);
  }
  image.resize(5 * kChunk - 100);
  place(image, kChunk - 1, kJpeg);          // starts on the first chunk's last byte
  place(image, kChunk - 2, {0x00});
  place(image, 2 * kChunk - 2, kFtyp);      // "ft" | "yp"
  place(image, 2 * kChunk - 5, kJpeg);      // ends where "ftyp" starts
  place(image, image.size() - 4, kFtyp);    // ends on the view's last byte
  return image;
}

std::vector<std::uint8_t>& image() {
  static std::vector<std::uint8_t> bytes = buildImage();
  return bytes;
}

}  // namespace

// Segments of the chunk's size (the default), smaller ones that split each
// chunk and patterns across them, and larger ones that chunks share.
class SegmentedSearchTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(SegmentedSearchTest, RegisteredSearchesAgreeWithALinearSearch) {
  const auto& hay = image();
  TestKit::FaultyDataView view(hay, 1, GetParam());
  auto db = std::make_shared<DataViewSearchDb>();
  ASSERT_EQ(db->registerPattern(kJpeg.data(), 3), 0);
  ASSERT_EQ(db->registerPattern(kFtyp.data(), 4), 1);
  ASSERT_EQ(db->registerPattern(kMoov.data(), 4), 2);
  view.setSearchDb(db);

  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges = {
      {0, hay.size()}, {kChunk - 1, kChunk}, {kChunk - 10, kChunk + 10}, {kChunk, 2 * kChunk},
      {2 * kChunk - 2, 2 * kChunk - 1}, {2 * kChunk - 1, ~std::uint64_t{0}}, {hay.size() - 4, hay.size()},
      {hay.size() - 3, hay.size()}, {0, 0}};
  std::mt19937_64 rng(5);
  for (int i = 0; i < 300; ++i) {
    const std::uint64_t b = rng() % hay.size();
    ranges.emplace_back(b, b + rng() % (3 * kChunk));
  }
  for (const auto& pat : {kJpeg, kFtyp, kMoov}) {
    for (const auto& [b, e] : ranges) {
      ASSERT_EQ(view.find(pat.data(), static_cast<std::uint32_t>(pat.size()), b, e), reference(hay, pat, b, e))
          << "pattern size " << pat.size() << " [" << b << "," << e << ")";
    }
  }
  EXPECT_EQ(view.find(kJpeg.data(), 3, 0, hay.size()), reference(hay, kJpeg, 0, hay.size()));
  EXPECT_EQ(view.find(kJpeg.data(), 3, kChunk - 1, hay.size()), static_cast<std::int64_t>(kChunk - 1));
  EXPECT_EQ(view.find(kFtyp.data(), 4, 2 * kChunk - 2, hay.size()), static_cast<std::int64_t>(2 * kChunk - 2));
  EXPECT_EQ(view.find(kFtyp.data(), 4, hay.size() - 4, hay.size()), static_cast<std::int64_t>(hay.size() - 4));
  // No read crosses the end of a segment: a cached view would copy it out.
  const std::uint64_t segment = view.segmentLength();
  for (const auto& [offset, length] : view.requests())
    ASSERT_LE(offset % segment + length, segment) << offset << " + " << length;
}

INSTANTIATE_TEST_SUITE_P(Segments, SegmentedSearchTest, ::testing::Values(0u, 1000u, 4096u, 1u << 20),
                         [](const auto& info) { return "Segment" + std::to_string(info.param); });

// Every position of a pattern is found wherever it falls within a step of
// the walk, with matches packed close together and sharing first bytes. The
// walk compares up to 8 first pairs at once, 32 positions a step where the
// processor can, then 16, then one; with more pairs, up to 8 first bytes;
// with more still it goes byte by byte. Pieces of 1,016 bytes leave a step
// of 16 after the steps of 32.
TEST(DataViewSearchDbTest, EveryPositionIsFoundWhereverItFallsInTheWalksSteps) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::uint8_t>> patterns;
  };
  const Case cases[] = {
      {"few first bytes", {kJpeg, kFtyp, kMoov, {'f', 'r', 'e', 'e'}, {0xFF, 0xD9, 0x00}}},
      {"many first pairs, few first bytes",
       {kJpeg, {'a', 'b', 'c'}, {'a', 'c', 'd'}, {'a', 'd', 'e'}, {'a', 'e', 'f'}, {'b', 'a', 'c'}, {'b', 'b', 'b'},
        {'b', 'c', 'a'}, {'c', 'a', 'b'}, {'c', 'b', 'a'}}},
      {"many first bytes",
       {kJpeg, kFtyp, kMoov, {'a', 'b', 'c'}, {'b', 'c', 'd'}, {'c', 'd', 'e'}, {'d', 'e', 'f'}, {'e', 'f', 'g'},
        {'g', 'h', 'i'}, {'h', 'i', 'j'}, {'%', 'P', 'D', 'F'}}},
  };
  for (const std::uint32_t piece : {1000u, 1016u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(piece);
      std::mt19937_64 rng(11);
      std::vector<std::uint8_t> hay(3 * kChunk + 777);
      for (auto& b : hay) b = static_cast<std::uint8_t>(rng());
      // Runs of matches one to 19 bytes apart, so that every offset within 16
      // bytes starts one, and some share a step.
      for (std::uint64_t at = 0; at + 8 < hay.size(); at += 1 + rng() % (at % 4096 < 512 ? 19 : 4000)) {
        const auto& pattern = c.patterns[rng() % c.patterns.size()];
        place(hay, at, pattern);
      }
      place(hay, hay.size() - 3, kJpeg);
      TestKit::FaultyDataView view(hay, 1, piece);
      auto db = std::make_shared<DataViewSearchDb>();
      for (const auto& pattern : c.patterns)
        db->registerPattern(pattern.data(), static_cast<std::uint32_t>(pattern.size()));
      view.setSearchDb(db);
      for (const auto& pattern : c.patterns) {
        const auto length = static_cast<std::uint32_t>(pattern.size());
        std::uint64_t from = 0;
        std::size_t found = 0;
        for (;;) {
          const std::int64_t expected = reference(hay, pattern, from, hay.size());
          ASSERT_EQ(view.find(pattern.data(), length, from, hay.size()), expected) << "from " << from;
          if (expected < 0) break;
          ++found;
          from = static_cast<std::uint64_t>(expected) + 1;
        }
        EXPECT_GT(found, 100u);
      }
    }
  }
}

TEST(DataViewSearchDbTest, AMatchStartingBeforeEndCountsEvenWhenItRunsPast) {
  // Unlike the linear search, which wants the whole match before end.
  Utils::MemoryDataView view(image());
  auto db = std::make_shared<DataViewSearchDb>();
  db->registerPattern(kFtyp.data(), 4);
  EXPECT_EQ(view.find(kFtyp.data(), 4, 2 * kChunk - 2, 2 * kChunk), -1);
  view.setSearchDb(db);
  EXPECT_EQ(view.find(kFtyp.data(), 4, 2 * kChunk - 2, 2 * kChunk - 1), static_cast<std::int64_t>(2 * kChunk - 2));
  EXPECT_EQ(view.find(kFtyp.data(), 4, 5, 4), -1);  // begin after end
}

TEST(DataViewSearchDbTest, RegistrationRules) {
  DataViewSearchDb db;
  EXPECT_EQ(db.registerPattern("moov", 4), 0);
  EXPECT_EQ(db.registerPattern("ftyp", 4), 1);
  EXPECT_EQ(db.registerPattern("moov", 4), 0);
  EXPECT_EQ(db.registerPattern("\xFF\xD8", 2), -1);
  EXPECT_EQ(db.registerPattern("moo", 3), 2);  // a prefix of a registered pattern is its own
  EXPECT_EQ(db.patterns().size(), 3u);
}

TEST(DataViewSearchDbTest, ChunksAreReadOnceAndOnlyWhereSearchesGo) {
  std::vector<std::uint8_t> hay(4 * kChunk, 0);
  place(hay, 2000, kMoov);
  place(hay, 3 * kChunk + 7, kMoov);
  TestKit::FaultyDataView view(hay);
  auto db = std::make_shared<DataViewSearchDb>();
  db->registerPattern(kMoov.data(), 4);
  view.setSearchDb(db);

  EXPECT_EQ(view.find(kMoov.data(), 4, 0, 1000), -1);  // 2,000 is in the scanned chunk but past end
  EXPECT_EQ(view.reads(), 1u);
  EXPECT_EQ(view.find(kMoov.data(), 4, 0, 5000), 2000);
  EXPECT_EQ(view.find(kMoov.data(), 4, 2001, ~std::uint64_t{0}), static_cast<std::int64_t>(3 * kChunk + 7));
  EXPECT_EQ(view.reads(), 4u);  // chunks 0 to 3, each once

  // A new pattern: old answers stay, and only the chunks a search visits are read again.
  view.resetReads();
  db->registerPattern(kFtyp.data(), 4);
  EXPECT_EQ(view.find(kMoov.data(), 4, 0, 5000), 2000);
  ASSERT_EQ(view.reads(), 1u);
  EXPECT_EQ(view.requests()[0].first, 0u);
}

TEST(DataViewSearchDbTest, AChunkThatFailedIsReadAgainNextTime) {
  std::vector<std::uint8_t> hay(3 * kChunk, 0);
  place(hay, kChunk + 100, kMoov);
  place(hay, 2 * kChunk + 100, kMoov);
  TestKit::FaultyDataView view(hay);
  auto db = std::make_shared<DataViewSearchDb>();
  db->registerPattern(kMoov.data(), 4);
  view.setSearchDb(db);

  view.failRange(kChunk + 5, kChunk + 6);
  // Unreadable bytes hold no match: the next readable occurrence answers.
  EXPECT_EQ(view.find(kMoov.data(), 4, 0, hay.size()), static_cast<std::int64_t>(2 * kChunk + 100));
  view.clearFailures();
  EXPECT_EQ(view.find(kMoov.data(), 4, 0, hay.size()), static_cast<std::int64_t>(kChunk + 100));
}

TEST(DataViewSearchDbTest, BindingFollowsTheView) {
  std::vector<std::uint8_t> a(1000, 0), b(1000, 0);
  place(a, 10, kMoov);
  place(b, 20, kMoov);
  auto db = std::make_shared<DataViewSearchDb>();
  db->registerPattern(kMoov.data(), 4);
  Utils::MemoryDataView viewB(b);
  {
    Utils::MemoryDataView viewA(a);
    viewA.setSearchDb(db);
    EXPECT_EQ(db->view(), &viewA);
    EXPECT_EQ(viewA.find(kMoov.data(), 4, 0, 1000), 10);
    // A subset passes its search to the parent and shifts the answer.
    Utils::SubsetDataView subset(viewA, 5, 900);
    EXPECT_EQ(subset.find(kMoov.data(), 4, 0, 900), 5);
  }
  // The view is gone: the cache must not keep a dangling pointer to it.
  EXPECT_EQ(db->view(), nullptr);
  viewB.setSearchDb(db);
  EXPECT_EQ(viewB.find(kMoov.data(), 4, 0, 1000), 20);
  EXPECT_EQ(db->patterns()[0]->FoundPositions, (std::set<std::uint64_t>{20}));
}

TEST(DataViewSearchDbTest, UnregisteredAndShortPatternsSearchLinearly) {
  TestKit::LogCapture capture;
  std::vector<std::uint8_t> hay(1000, 0);
  place(hay, 500, {'a', 'b', 'c', 'd'});
  Utils::MemoryDataView view(hay);
  auto db = std::make_shared<DataViewSearchDb>();
  db->registerPattern(kMoov.data(), 4);
  view.setSearchDb(db);
  EXPECT_EQ(view.find("abc", 3, 0, 1000), 500);
  const auto messages = capture.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(std::regex_search(messages[0], std::regex(R"(: Scan for unregistered pattern: Pattern=abc Begin=0 End=0x3e8$)")))
      << messages[0];
  EXPECT_EQ(view.find("abc", 3, 0, 502), -1);  // linear: the whole match before end
  EXPECT_EQ(view.find("cd", 2, 0, 1000), 502);  // too short to register: no warning
  EXPECT_EQ(capture.messages().size(), 2u);
  EXPECT_TRUE(db->patterns()[0]->FoundPositions.empty());
}

TEST(DataViewSearchDbTest, DumpShowsPatternsAndWhatWasScanned) {
  TestKit::LogCapture capture;
  std::vector<std::uint8_t> hay(1000, 0);
  place(hay, 7, kJpeg);
  Utils::MemoryDataView view(hay);
  auto db = std::make_shared<DataViewSearchDb>();
  db->registerPattern(kJpeg.data(), 3);
  view.setSearchDb(db);
  ASSERT_EQ(view.find(kJpeg.data(), 3, 0, 1000), 7);
  LOGG_ERROR << *db;
  ASSERT_EQ(capture.messages().size(), 1u);
  const std::string dump = capture.messages()[0];
  EXPECT_NE(dump.find(R"(Pattern=\\xFF\\xD8\\xFF)"), std::string::npos) << dump;
  EXPECT_NE(dump.find("FoundPositions="), std::string::npos) << dump;
  EXPECT_NE(dump.find("MaxPatternSize=3"), std::string::npos) << dump;
}

}  // namespace DataViewSearchDbTestFile

// Samples placed from a track's tables: chunks, runs, sizes, description
// indexes, and the bounds that keep a few table entries from asking for
// billions of samples.

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/QuickTime/Impl/AtomInformation.h"
#include "Defragmenter/QuickTime/Impl/SampleCollection.h"
#include "Defragmenter/QuickTime/Impl/TrackInformation.h"
#include "Defragmenter/QuickTime/TrackBytes.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <list>

namespace ContentRecognition::QuickTime {

namespace SampleCollectionTestFile {
namespace {

using namespace QuickTimeTest;
using Sample = SampleCollection::SampleInformation;
using Samples = SampleCollection::Samples;

// Tracks read from video traks with the given tables; the views live as
// long as the fixture.
class SampleCollectionTest : public ::testing::Test {
 protected:
  std::shared_ptr<TrackInformation> track(const Bytes& tables) {
    Utils::MemoryDataView& view = FViews.emplace_back(atom("moov", videoTrak(tables)));
    auto moov = std::make_shared<AtomInformation>(view, 0);
    EXPECT_TRUE(moov->parseChildren());
    auto t = std::make_shared<TrackInformation>(view, false);
    EXPECT_TRUE(t->initFromTrakAtom(*moov->begin()));
    return t;
  }

 private:
  std::list<Utils::MemoryDataView> FViews;
};

TEST_F(SampleCollectionTest, PlacesSamplesChunkByChunk) {
  struct Case {
    const char* FName;
    Bytes FTables;
    Samples FExpected;
  };
  const Case cases[] = {
      {"TwoPerChunk", concat({stsc({{1, 2, 1}}), stsz({10, 20, 30, 40}), stco({1000, 5000})}),
       {{1000, {10, 3, 1}}, {1010, {20, 3, 1}}, {5000, {30, 3, 1}}, {5030, {40, 3, 1}}}},
      {"RunsOfOneAndTwo", concat({stsc({{1, 1, 1}, {3, 2, 2}}), stsz({1, 2, 3, 4, 5, 6}), stco({100, 200, 300, 400})}),
       {{100, {1, 3, 1}}, {200, {2, 3, 1}}, {300, {3, 3, 2}}, {303, {4, 3, 2}}, {400, {5, 3, 2}}, {405, {6, 3, 2}}}},
      // A last run starting past the chunks places nothing, without a word.
      {"LastRunPastTheChunks", concat({stsc({{1, 1, 1}, {3, 5, 1}}), stsz({7, 8}), stco({100, 200})}),
       {{100, {7, 3, 1}}, {200, {8, 3, 1}}}},
      {"FixedSize", concat({stsc({{1, 3, 1}}), stszFixed(16, 3), co64({0x100000000})}),
       {{0x100000000, {16, 3, 1}}, {0x100000010, {16, 3, 1}}, {0x100000020, {16, 3, 1}}}},
      {"DescriptionIndexLow16Bits", concat({stsc({{1, 1, 65537}}), stsz({9}), stco({50})}), {{50, {9, 3, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    SampleCollection collection(false);
    EXPECT_TRUE(collection.addTrack(track(c.FTables), 3));
    EXPECT_EQ(collection.samples(), c.FExpected);
    EXPECT_EQ(collection.tracks().size(), 1u);
    EXPECT_EQ(collection.beginOfSamples(), c.FExpected.begin()->first);
    EXPECT_EQ(collection.endOfSamples(), c.FExpected.rbegin()->first + c.FExpected.rbegin()->second.size);
  }
}

TEST_F(SampleCollectionTest, TablesThatDisagreeAreRefused) {
  struct Case {
    const char* FName;
    Bytes FTables;
  };
  const Case cases[] = {
      {"RunPastTheChunks",
       concat({stsc({{1, 1, 1}, {3, 1, 1}, {6, 1, 1}}), stsz({1, 2, 3, 4, 5}), stco({10, 20, 30, 40})})},
      {"MoreThanTheSizeTable", concat({stsc({{1, 3, 1}}), stsz({1, 2, 3, 4, 5}), stco({10, 20})})},
      {"MoreThanTheFixedCount", concat({stsc({{1, 3, 1}}), stszFixed(8, 5), stco({10, 20})})},
      // A fixed size for 2^32 - 1 samples and one chunk of as many: within
      // the tables, past what one collection holds.
      {"FixedSizeHugeChunk", concat({stsc({{1, 0xFFFFFFFF, 1}}), stszFixed(8, 0xFFFFFFFF), stco({10})})},
      // Used to throw std::out_of_range out of the reassembly.
      {"FirstChunkZero", concat({stsc({{0, 1, 1}}), stsz({1, 2}), stco({10, 20})})},
      {"GapBeforeTheFirstRun", concat({stsc({{2, 1, 1}}), stsz({1}), stco({10, 20})})},
      {"FewerThanTheSizeTable", concat({stsc({{1, 1, 1}}), stsz({1, 2, 3}), stco({10, 20})})},
      {"ManyChunksOfManySamples",
       concat({stsc({{1, 0xFFFFFFFF, 1}}), stszFixed(8, 0xFFFFFFFF), stco(std::vector<std::uint64_t>(1000, 10))})},
  };
  ScopedLogLevel level(Log::llWarning);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    TestKit::LogCapture log;
    SampleCollection collection(false);
    EXPECT_FALSE(collection.addTrack(track(c.FTables), 0));
    EXPECT_TRUE(collection.samples().empty());
    EXPECT_TRUE(collection.tracks().empty());
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_NE(log.messages()[0].find("Corrupted data. "), std::string::npos) << log.messages()[0];
  }
}

TEST_F(SampleCollectionTest, TracksShareOneCollection) {
  SampleCollection collection(false);
  EXPECT_EQ(collection.beginOfSamples(), ~std::uint64_t{0});
  EXPECT_EQ(collection.endOfSamples(), ~std::uint64_t{0});
  ASSERT_TRUE(collection.addTrack(track(concat({stsc({{1, 2, 1}}), stsz({10, 20}), stco({1000})})), 0));
  ASSERT_TRUE(collection.addTrack(track(concat({stsc({{1, 1, 2}}), stsz({5}), stco({1010})})), 1));
  // The later track's sample at 1010 replaces the earlier one.
  EXPECT_EQ(collection.samples(), (Samples{{1000, {10, 0, 1}}, {1010, {5, 1, 2}}}));
  EXPECT_EQ(collection.endOfSamples(), 1015u);

  collection.reduceSamples({{1, 2}});
  EXPECT_EQ(collection.reducedSamples(), (SampleCollection::SampleList{{1010, {5, 1, 2}}}));
  collection.reduceSamples({{0, 2}});
  EXPECT_TRUE(collection.reducedSamples().empty());
}

}  // namespace
}  // namespace SampleCollectionTestFile

}  // namespace ContentRecognition::QuickTime

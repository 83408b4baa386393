// A failing device read the way the engine's read cache reads it: in 1 MiB
// chunks, from the start, and once more from the start (a cache that dropped
// its chunks). Every readable sector must come back, exactly the bad ones as
// zeros, each bad sector read at most twice and never again once known; with
// whole reads while sound, the first chunk that failed was also tried whole.
#include "BlockIO/RescueBlockReader.h"
#include "TestKit/FakeBlockReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace RescueBlockReaderTestFile {

namespace {

using ErrorCodes::EResult;
using TestKit::FakeBlockReader;
using Utils::BadSectorMap;
using Utils::RescueBlockReader;

constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kChunk = 2048;  // sectors: the engine's 1 MiB

using Ranges = std::vector<BadSectorMap::Range>;

// Sorted and merged, as the map keeps them.
Ranges merged(Ranges ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Ranges out;
  for (const auto& r : ranges) {
    if (!out.empty() && out.back().end() >= r.first)
      out.back().count = std::max(out.back().end(), r.end()) - out.back().first;
    else
      out.push_back(r);
  }
  return out;
}

bool isBad(const Ranges& bad, std::uint64_t sector) {
  return std::any_of(bad.begin(), bad.end(), [&](const auto& r) { return sector >= r.first && sector < r.end(); });
}

struct Device {
  explicit Device(std::uint64_t sectors, const Ranges& bad, EResult failure = ErrorCodes::resIOError)
      : FFake(std::make_shared<FakeBlockReader>(kSector, sectors)), FMap(std::make_shared<BadSectorMap>()),
        FReader(FFake, FMap) {
    for (const auto& r : bad) FFake->failBlocks(r.first, r.end(), failure);
  }

  // Reads every chunk; answers the first failure, and where every sector
  // that came back differs from the device (a bad one must be zeros).
  EResult readAll(const Ranges& bad, std::vector<std::uint64_t>* wrong = nullptr) {
    const std::uint64_t sectors = FFake->blockCount();
    std::vector<std::uint8_t> buffer(std::uint64_t{kChunk} * kSector);
    for (std::uint64_t first = 0; first < sectors; first += kChunk) {
      const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(kChunk, sectors - first));
      std::fill(buffer.begin(), buffer.end(), 0xA5);
      if (const EResult r = FReader.read(first, count, buffer.data()); r != ErrorCodes::resOK) return r;
      if (wrong == nullptr) continue;
      for (std::uint64_t s = first; s < first + count; ++s) {
        const bool faulty = isBad(bad, s);
        const std::uint8_t* at = buffer.data() + (s - first) * kSector;
        for (std::uint32_t i = 0; i < kSector; ++i)
          if (at[i] != (faulty ? 0 : FakeBlockReader::byteAt(s * kSector + i))) {
            wrong->push_back(s);
            break;
          }
      }
    }
    return ErrorCodes::resOK;
  }

  std::shared_ptr<FakeBlockReader> FFake;
  std::shared_ptr<BadSectorMap> FMap;
  RescueBlockReader FReader;
};

struct FaultCase {
  const char* FName;
  std::uint64_t FSectors;
  Ranges FBad;  // sectors that fail
};

class RescueBlockReaderTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(RescueBlockReaderTest, ZerosExactlyTheBadSectorsAndReadsEachAtMostTwice) {
  const FaultCase& c = GetParam();
  for (const bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "whole reads while sound" : "pieces");
    Device device(c.FSectors, c.FBad);
    device.FReader.setWholeReadsWhileSound(whole);
    std::vector<std::uint64_t> wrong;
    ASSERT_EQ(device.readAll(c.FBad, &wrong), ErrorCodes::resOK);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " sectors wrong, the first " << wrong.front();
    EXPECT_EQ(device.FMap->ranges(), merged(c.FBad));
    const TestKit::ReadLedger& ledger = device.FFake->ledger();
    const std::uint64_t firstFailed = merged(c.FBad).front().first / kChunk * kChunk;
    for (const auto& r : c.FBad) {
      EXPECT_GE(ledger.readsOfFaulty(r.first), 1u);
      for (std::uint64_t s = r.first; s < r.end(); ++s) {
        const bool triedWhole = whole && s >= firstFailed && s < firstFailed + kChunk;
        ASSERT_LE(ledger.readsOfFaulty(s), triedWhole ? 3u : 2u) << s;
      }
    }

    // Read again: what the map holds is not read again, and the new ranges
    // were handed over once, the first time.
    Ranges taken = device.FMap->takeNew();
    EXPECT_EQ(merged(taken), merged(c.FBad));
    const std::uint64_t failed = ledger.failedReads();
    wrong.clear();
    ASSERT_EQ(device.readAll(c.FBad, &wrong), ErrorCodes::resOK);
    EXPECT_TRUE(wrong.empty());
    EXPECT_EQ(ledger.failedReads(), failed);
    EXPECT_TRUE(device.FMap->takeNew().empty());
  }
}

// `count` ranges of `length` sectors, `spacing` sectors apart.
Ranges scattered(std::uint64_t first, std::uint64_t spacing, unsigned count, std::uint64_t length = 1) {
  Ranges out;
  for (unsigned i = 0; i < count; ++i) out.push_back({first + i * spacing, length});
  return out;
}

constexpr std::uint64_t k16MiB = 32768;

INSTANTIATE_TEST_SUITE_P(
    Faults, RescueBlockReaderTest,
    ::testing::Values(
        //        name                          sectors  bad sectors: first, count
        FaultCase{"OneSector", k16MiB, {{5000, 1}}},
        FaultCase{"TwoSectorsOfOnePiece", k16MiB, {{5000, 1}, {5050, 1}}},
        FaultCase{"SectorsOfNeighbouringPieces", k16MiB, {{5100, 1}, {5130, 1}}},
        FaultCase{"AFourKiBPage", k16MiB, {{8192, 8}}},
        FaultCase{"TwentyScatteredSectors", k16MiB, scattered(1000, 1531, 20)},
        FaultCase{"OneMiBOnAChunk", k16MiB, {{4096, 2048}}},
        FaultCase{"OneMiBAcrossTwoChunks", k16MiB, {{7000, 2048}}},
        FaultCase{"EndingAtAChunksEnd", k16MiB, {{3000, 1096}}},
        FaultCase{"BeginningAtAChunksStart", k16MiB, {{4096, 404}}},
        FaultCase{"TwoRunsApart", k16MiB, {{3000, 2000}, {7500, 1500}}},
        FaultCase{"TheFirstSectors", k16MiB, {{0, 300}}},
        FaultCase{"TheLastSectors", k16MiB, {{k16MiB - 700, 700}}},
        FaultCase{"AlmostTheLastSectors", k16MiB, {{k16MiB - 3000, 2900}}},
        FaultCase{"AShortDevicesLastSector", 1001, {{1000, 1}}},
        FaultCase{"TwentyMiBDead", 3 * k16MiB, {{5000, 40960}}},
        FaultCase{"EveryOtherSectorOfAPiece", k16MiB, scattered(6001, 2, 30)},
        // A bad spot every 80 KiB: more pieces fail than not, and the good
        // ones between must not count as a run of failures.
        FaultCase{"EightSectorsEvery160", k16MiB, scattered(12000, 160, 20, 8)}),
    [](const auto& i) { return std::string(i.param.FName); });

TEST(RescueBlockReaderWholeTest, ASoundDeviceIsReadARequestAtATimeUntilItFails) {
  Device device(k16MiB, {{3000, 1}});
  device.FReader.setWholeReadsWhileSound(true);
  std::vector<std::uint8_t> buffer(std::uint64_t{kChunk} * kSector);
  ASSERT_EQ(device.FReader.read(0, kChunk, buffer.data()), ErrorCodes::resOK);
  EXPECT_EQ(device.FFake->ledger().reads(), 1u);

  // The chunk holding the bad sector: tried whole, then in pieces, and
  // every chunk after it in pieces too.
  ASSERT_EQ(device.FReader.read(kChunk, kChunk, buffer.data()), ErrorCodes::resOK);
  EXPECT_EQ(device.FFake->ledger().readsOfFaulty(3000), 3u);
  const std::uint64_t before = device.FFake->ledger().reads();
  ASSERT_EQ(device.FReader.read(2 * kChunk, kChunk, buffer.data()), ErrorCodes::resOK);
  EXPECT_EQ(device.FFake->ledger().reads() - before, kChunk / device.FReader.pieceSectors());
}

// The time the reads take on a card whose failed reads cost 20 ms each, as a
// dying card's do, against the same card with only its first sector bad (so
// read in pieces all along, as a failing card is): the skips and the edge
// reads keep it within twice. Counted, not slept.
TEST(RescueBlockReaderTimeTest, SlowFailuresCostLessThanTheCleanReadItself) {
  const std::uint64_t sectors = 4 * k16MiB;  // 64 MiB
  for (const bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "whole reads while sound" : "pieces");
    Device clean(sectors, {{0, 1}});
    clean.FReader.setWholeReadsWhileSound(whole);
    ASSERT_EQ(clean.readAll({{0, 1}}), ErrorCodes::resOK);
    const double cleanSeconds = clean.FFake->ledger().cardSeconds();

    struct Row {
      const char* Name;
      Ranges Bad;
    };
    for (const Row& row : {Row{"SixteenSingleSectors", scattered(777, 8111, 16)},
                           Row{"OneMiB", {{40000, 2048}}},
                           Row{"BothTogether", merged([] {
                                 Ranges all = scattered(777, 8111, 16);
                                 all.push_back({40000, 2048});
                                 return all;
                               }())}}) {
      SCOPED_TRACE(row.Name);
      Device failing(sectors, row.Bad);
      failing.FReader.setWholeReadsWhileSound(whole);
      ASSERT_EQ(failing.readAll(row.Bad), ErrorCodes::resOK);
      const double seconds = failing.FFake->ledger().cardSeconds();
      EXPECT_LE(seconds, 2 * cleanSeconds) << failing.FFake->ledger().failedReads() << " failed reads";
    }
  }
}

TEST(RescueBlockReaderEndTest, ADeviceThatStopsAnsweringEndsTheReadAtOnce) {
  for (const bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "whole reads while sound" : "pieces");
    Device device(k16MiB, {{3000, k16MiB - 3000}}, ErrorCodes::resNotReady);
    device.FReader.setWholeReadsWhileSound(whole);
    std::vector<std::uint8_t> buffer(std::uint64_t{kChunk} * kSector);
    EXPECT_EQ(device.FReader.read(0, kChunk, buffer.data()), ErrorCodes::resOK);
    EXPECT_EQ(device.FReader.read(kChunk, kChunk, buffer.data()), ErrorCodes::resNotReady);
    EXPECT_EQ(device.FFake->ledger().failedReads(), 1u);
    EXPECT_TRUE(device.FMap->empty());  // a gone device has no bad sectors
  }
}

TEST(RescueBlockReaderEndTest, AStopEndsARunOfFailuresBeforeItsNextRead) {
  for (const bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "whole reads while sound" : "pieces");
    Device device(k16MiB, {{0, k16MiB}});
    device.FReader.setWholeReadsWhileSound(whole);
    std::atomic<int> reads{0};
    device.FReader.setStopCheck([&] { return ++reads > 3; });
    std::vector<std::uint8_t> buffer(std::uint64_t{kChunk} * kSector);
    EXPECT_EQ(device.FReader.read(0, kChunk, buffer.data()), ErrorCodes::resCancelled);
    EXPECT_EQ(device.FFake->ledger().reads(), 3u);
  }
}

TEST(RescueBlockReaderMapTest, SectorsAlreadyKnownAreZerosWithoutARead) {
  // A map carried over (the copy of a card): its sectors are not tried, and
  // a run found next to them stops there.
  Device device(k16MiB, {{100, 50}, {150, 10}});
  device.FMap->add(100, 50);
  (void)device.FMap->takeNew();
  std::vector<std::uint64_t> wrong;
  ASSERT_EQ(device.readAll({{100, 60}}, &wrong), ErrorCodes::resOK);
  EXPECT_TRUE(wrong.empty());
  for (std::uint64_t s = 100; s < 150; ++s) EXPECT_EQ(device.FFake->ledger().readsOfFaulty(s), 0u) << s;
  EXPECT_EQ(device.FMap->takeNew(), (Ranges{{150, 10}}));
}

TEST(RescueBlockReaderMapTest, LendsOnlyStretchesWithoutKnownBadSectors) {
  // The fake lends nothing; the point is that the rescue reader refuses
  // first where it must read (and zero) itself.
  auto fake = std::make_shared<FakeBlockReader>(kSector, 4096);
  auto map = std::make_shared<BadSectorMap>();
  map->add(2100, 1);
  RescueBlockReader reader(fake, map);
  EXPECT_FALSE(reader.lend(2048, 2048));
  EXPECT_FALSE(reader.lend(0, 2048));
}

TEST(BadSectorMapTest, MergesTouchingRangesAndTellsEachSectorOnce) {
  BadSectorMap map;
  map.add(10, 5);
  map.add(20, 5);
  map.add(15, 5);  // joins both
  map.add(12, 20);  // overlaps: only 25..31 are new
  EXPECT_EQ(map.ranges(), (Ranges{{10, 22}}));
  EXPECT_EQ(map.sectorCount(), 22u);
  EXPECT_EQ(map.takeNew(), (Ranges{{10, 22}}));
  map.add(40, 1);
  map.add(10, 30);  // 32..39 new
  EXPECT_EQ(map.takeNew(), (Ranges{{32, 9}}));
  EXPECT_EQ(map.ranges(), (Ranges{{10, 31}}));
  EXPECT_TRUE(map.contains(40));
  EXPECT_FALSE(map.contains(41));
  EXPECT_FALSE(map.contains(9));
  EXPECT_EQ(map.nextFrom(0), (BadSectorMap::Range{10, 31}));
  EXPECT_EQ(map.nextFrom(40), (BadSectorMap::Range{10, 31}));
  EXPECT_EQ(map.nextFrom(41).count, 0u);
  map.add(~std::uint64_t{0} - 2, 10);  // cut at the end of the numbers
  EXPECT_EQ(map.nextFrom(50), (BadSectorMap::Range{~std::uint64_t{0} - 2, 2}));
}

}  // namespace

}  // namespace RescueBlockReaderTestFile

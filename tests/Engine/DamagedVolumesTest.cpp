// Merging what the quick and the full layout search found: the quick
// search's sound volumes are kept, a damaged one gives way to the full
// search's record of the same volume, and no volume is listed twice.

#include "Engine/DamagedVolumes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VX {

namespace DamagedVolumesTestFile {
namespace {

using FileSystems::FileSystemInfo;

FileSystemInfo record(std::uint64_t first, std::uint64_t dataSector, float score) {
  FileSystemInfo info;
  info.FileSystem = FileSystems::fsFAT32;
  info.FirstSector = first;
  info.EndSector = first + 80000;
  info.RelativeDataSector = dataSector;
  info.BlockSize = 4096;
  info.Score = score;
  return info;
}

struct MergeCase {
  const char* FName;
  std::vector<FileSystemInfo> FQuick;
  std::vector<unsigned> FDamaged;
  std::vector<FileSystemInfo> FFull;
  std::vector<std::pair<std::uint64_t, float>> FTaken;  // first sector, score: which record
};

class MergeLayoutSearchesTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeLayoutSearchesTest, KeepsSoundVolumesAndListsEachOnce) {
  const MergeCase& c = GetParam();
  const std::vector<FileSystemInfo> merged = mergeLayoutSearches(c.FQuick, c.FDamaged, c.FFull);
  std::vector<std::pair<std::uint64_t, float>> taken;
  for (const FileSystemInfo& info : merged) taken.emplace_back(info.FirstSector, info.Score);
  EXPECT_EQ(taken, c.FTaken);
}

INSTANTIATE_TEST_SUITE_P(
    Searches, MergeLayoutSearchesTest,
    ::testing::Values(
        // A sound volume found by both: the quick search's record.
        MergeCase{"SoundFoundByBoth", {record(2048, 600, 1)}, {}, {record(2048, 600, 0.5f)}, {{2048, 1}}},
        // A lost boot sector beside a sound volume: the full search adds it.
        MergeCase{"LostBesideSound",
                  {record(2048, 600, 1)},
                  {},
                  {record(2048, 600, 0.5f), record(90000, 600, 0.5f)},
                  {{2048, 1}, {90000, 0.5f}}},
        // A damaged volume found again, placed by its data area only (its
        // boot sector gone): the full search's record replaces it.
        MergeCase{"DamagedFoundAgain", {record(2048, 600, 1)}, {0}, {record(2040, 608, 0.5f)}, {{2040, 0.5f}}},
        // A damaged volume the full search does not see: kept.
        MergeCase{"DamagedNotFoundAgain", {record(2048, 600, 1)}, {0}, {record(90000, 600, 0.5f)},
                  {{2048, 1}, {90000, 0.5f}}},
        // The full search listing one volume twice: once.
        MergeCase{"FullTwice", {}, {}, {record(90000, 600, 0.5f), record(90000, 600, 0.4f)}, {{90000, 0.5f}}},
        // Nested volumes with data areas of their own are two.
        MergeCase{"Nested", {record(2048, 600, 1)}, {}, {record(4096, 600, 1)}, {{2048, 1}, {4096, 1}}}),
    [](const auto& info) { return std::string(info.param.FName); });

}  // namespace
}  // namespace DamagedVolumesTestFile
}  // namespace VX

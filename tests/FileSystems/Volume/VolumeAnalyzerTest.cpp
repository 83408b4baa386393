// The volume analyzer's pass over the device, with fake scanners that record
// the sectors they are given: schedule order, skipping ahead, file systems
// past the device's end, tiny devices; and the facade's states and options.

#include "BlockIO/MemoryDataView.h"
#include "FileSystems/LayoutAnalyzer.h"
#include "FileSystems/Volume/VolumeAnalyzer.h"
#include "FileSystems/Volume/VolumeAnalyzerImpl.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <utility>
#include <vector>

namespace FileSystems {

namespace VolumeAnalyzerTestFile {
namespace {

using ErrorCodes::resBusy;
using ErrorCodes::resInactive;
using ErrorCodes::resInvalidConfiguration;
using ErrorCodes::resNotEmpty;
using ErrorCodes::resOK;
using ErrorCodes::resOutOfBounds;

// What one fake scanner does: the next relative sector it wants after a
// given one (nullopt: refuse in prepare).
using Plan = std::function<std::uint64_t(std::uint64_t)>;

struct Call {
  unsigned Scanner;
  std::uint64_t Sector;  // relative
  bool operator==(const Call&) const = default;
};

void PrintTo(const Call& c, std::ostream* out) { *out << "{" << c.Scanner << ", " << c.Sector << "}"; }

class FakeScanner : public FSScanner {
 public:
  FakeScanner(unsigned id, Plan plan, bool refuse, std::vector<Call>& calls, std::vector<unsigned>& finished,
              const VolumeAnalyzerOptions& options, Utils::DataView& view, const FileSystemInfo& info)
      : FSScanner(options, view, info), FId(id), FPlan(std::move(plan)), FRefuse(refuse), FCalls(calls),
        FFinished(finished) {}
  ErrorCodes::EResult prepare() override { return FRefuse ? ErrorCodes::resNotSupported : resOK; }
  ErrorCodes::EResult process(std::uint64_t sector) override {
    FCalls.push_back({FId, sector});
    FEndOfScannedArea = FPlan(sector);
    return resOK;
  }
  ErrorCodes::EResult finish() override {
    FFinished.push_back(FId);
    return resOK;
  }

 private:
  unsigned FId;
  Plan FPlan;
  bool FRefuse;
  std::vector<Call>& FCalls;
  std::vector<unsigned>& FFinished;
};

// FAT12 records get a fake scanner, in list order from the plans given.
class FakeAnalyzer : public VolumeAnalyzerImpl {
 public:
  using VolumeAnalyzerImpl::VolumeAnalyzerImpl;
  std::vector<std::pair<Plan, bool>> Plans;
  std::vector<Call> Calls;
  std::vector<unsigned> Finished;

 protected:
  std::unique_ptr<FSScanner> createScanner(const VolumeAnalyzerOptions& options, Utils::DataView& view,
                                           const FileSystemInfo& info) override {
    if (info.FileSystem != fsFAT12 || FNext >= Plans.size()) return nullptr;
    const unsigned id = FNext++;
    return std::make_unique<FakeScanner>(id, Plans[id].first, Plans[id].second, Calls, Finished, options, view, info);
  }

 private:
  unsigned FNext = 0;
};

FileSystemInfo record(EFileSystem kind, std::uint64_t first, std::uint64_t end) {
  FileSystemInfo info;
  info.FileSystem = kind;
  info.FirstSector = first;
  info.EndSector = end;
  info.BlockSize = 512;
  return info;
}

Plan everySector() {
  return [](std::uint64_t) { return 0; };
}
Plan jumps(std::vector<std::uint64_t> wanted) {
  return [wanted](std::uint64_t s) {
    for (std::uint64_t w : wanted)
      if (w > s) return w;
    return ~std::uint64_t{0} >> 1;  // done
  };
}

// Steps to the end; answers the number of steps.
unsigned run(VolumeAnalyzerImpl& analyzer) {
  unsigned steps = 0;
  while (analyzer.state() == 1 && steps < 100000) {
    EXPECT_EQ(analyzer.step(), resOK);
    EXPECT_LE(analyzer.currentProgress(), analyzer.endProgress());
    ++steps;
  }
  EXPECT_EQ(analyzer.state(), 2u);
  return steps;
}

TEST(VolumeAnalyzerTest, ServesEachScannerItsSectorsInOnePass) {
  Utils::MemoryDataView device(std::vector<std::uint8_t>(200 * 512, 0));
  FakeAnalyzer analyzer(device);
  // Records: 0 [10, 60) asks for relative sectors 5 and 30; 1 [10, 30)
  // wants every sector; 2 NTFS (no scanner); 3 [50, 80) refuses in prepare;
  // 4 [120, 400) asks for 20, then for nothing more.
  analyzer.Plans = {{jumps({5, 30}), false}, {everySector(), false}, {everySector(), true}, {jumps({20}), false}};
  ASSERT_EQ(analyzer.addFileSystem(record(fsFAT12, 10, 60)), resOK);
  ASSERT_EQ(analyzer.addFileSystem(record(fsFAT12, 10, 30)), resOK);
  ASSERT_EQ(analyzer.addFileSystem(record(fsNTFS, 0, 200)), resOK);
  ASSERT_EQ(analyzer.addFileSystem(record(fsFAT12, 50, 80)), resOK);
  ASSERT_EQ(analyzer.addFileSystem(record(fsFAT12, 120, 400)), resOK);
  ASSERT_EQ(analyzer.prepare(), resOK);
  EXPECT_EQ(analyzer.endProgress(), 200u);
  // The first step makes no call: nothing starts at sector 0.
  ASSERT_EQ(analyzer.step(), resOK);
  EXPECT_TRUE(analyzer.Calls.empty());
  EXPECT_EQ(analyzer.currentProgress(), 10u);
  run(analyzer);

  std::vector<Call> expected{{0, 0}, {1, 0}};  // same first sector: list order
  for (std::uint64_t s = 1; s < 20; ++s) {
    if (s == 5) expected.push_back({0, 5});
    expected.push_back({1, s});
  }
  expected.push_back({0, 30});
  expected.push_back({3, 0});
  expected.push_back({3, 20});
  EXPECT_EQ(analyzer.Calls, expected);
  // The refused scanner (plan 2) is gone before the pass.
  EXPECT_EQ(analyzer.Finished, (std::vector<unsigned>{0, 1, 3}));
  EXPECT_NE(analyzer.volume(0), nullptr);
  EXPECT_EQ(analyzer.volume(2), nullptr);  // no scanner for NTFS
  EXPECT_EQ(analyzer.volume(3), nullptr);  // refused
  EXPECT_EQ(analyzer.volumeCount(), 6u - 1);
  EXPECT_THROW(analyzer.volume(5), std::out_of_range);
}

TEST(VolumeAnalyzerTest, PassEndsAtTheDevicesEnd) {
  struct Case {
    std::size_t DeviceBytes;
    std::uint64_t First;
    std::size_t Calls;
  };
  // Under a sector; a file system that starts past the end; one that starts
  // inside and reaches past it.
  for (const Case c : {Case{300, 0, 0}, Case{64 * 512, 64, 0}, Case{64 * 512, 60, 4}}) {
    Utils::MemoryDataView device(std::vector<std::uint8_t>(c.DeviceBytes, 0));
    FakeAnalyzer analyzer(device);
    analyzer.Plans = {{everySector(), false}};
    EXPECT_EQ(analyzer.addFileSystem(record(fsFAT12, c.First, c.First + 100)), ErrorCodes::resOK);
    ASSERT_EQ(analyzer.prepare(), resOK);
    run(analyzer);
    EXPECT_EQ(analyzer.Calls.size(), c.Calls) << c.DeviceBytes << " " << c.First;
    EXPECT_EQ(analyzer.Finished, std::vector<unsigned>{0});
  }
}

TEST(VolumeAnalyzerTest, FacadeStatesAndOptions) {
  Utils::MemoryDataView device(std::vector<std::uint8_t>(4096, 0));
  VolumeAnalyzer analyzer(&device);
  EXPECT_EQ(analyzer.state(), 0u);
  EXPECT_EQ(analyzer.getOption(0), 1u);
  for (unsigned i = 1; i < 4; ++i) EXPECT_EQ(analyzer.getOption(i), 0u);
  EXPECT_EQ(analyzer.endProgress(), 0u);
  EXPECT_EQ(analyzer.step(), resInactive);
  EXPECT_EQ(analyzer.prepare(), resInvalidConfiguration);
  EXPECT_EQ(analyzer.state(), 0u);

  // An index past the four options is ignored and reads 0.
  EXPECT_EQ(analyzer.setOption(4, 9), resOK);
  EXPECT_EQ(analyzer.getOption(4), 0u);
  EXPECT_EQ(analyzer.setOption(1, 1), ErrorCodes::resOK);

  LayoutAnalyzer empty(&device);
  EXPECT_EQ(analyzer.addFileSystemsFromLayoutAnalyzer(empty), resOK);
  EXPECT_EQ(analyzer.fileSystemCount(), 0u);
  EXPECT_EQ(analyzer.addFileSystem(record(fsExFAT, 0, 8)), ErrorCodes::resOK);
  EXPECT_EQ(analyzer.addFileSystem(record(fsFAT16, 0, 8)), ErrorCodes::resOK);
  EXPECT_EQ(analyzer.addFileSystemsFromLayoutAnalyzer(empty), resNotEmpty);
  EXPECT_EQ(analyzer.removeFileSystem(2), resOutOfBounds);
  EXPECT_EQ(analyzer.removeFileSystem(0), resOK);
  EXPECT_EQ(analyzer.fileSystemInfo(0).FileSystem, fsFAT16);
  EXPECT_THROW(analyzer.fileSystemInfo(1), std::out_of_range);

  ASSERT_EQ(analyzer.prepare(), resOK);
  EXPECT_EQ(analyzer.prepare(), resBusy);
  EXPECT_EQ(analyzer.addFileSystem(record(fsFAT16, 0, 8)), resBusy);
  EXPECT_EQ(analyzer.addFileSystemsFromLayoutAnalyzer(empty), resBusy);
  EXPECT_EQ(analyzer.removeFileSystem(0), resBusy);
  while (analyzer.state() == 1) ASSERT_EQ(analyzer.step(), resOK);
  EXPECT_EQ(analyzer.step(), resInactive);
  EXPECT_EQ(analyzer.volumeCount(), 1u);
  ASSERT_NE(analyzer.volume(0), nullptr);  // made by the FAT scanner

  analyzer.reset();
  EXPECT_EQ(analyzer.state(), 0u);
  EXPECT_EQ(analyzer.volumeCount(), 0u);
  EXPECT_EQ(analyzer.getOption(0), 1u);
  EXPECT_EQ(analyzer.getOption(1), 0u);
}

}  // namespace
}  // namespace VolumeAnalyzerTestFile

}  // namespace FileSystems

#include "Engine/FileTypeFunctions.h"
#include "Engine/RecoveredFileInfo.h"
#include "Support/ScanFixture.h"
#include "Support/SharedImages.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>

namespace KorvexScanTestFile {

namespace {

using namespace EngineTest;
using ErrorCodes::EResult;
using namespace std::chrono_literals;

bool logged(const TestKit::LogCapture& log, const std::string& text) {
  const std::vector<std::string> messages = log.messages();
  return std::any_of(messages.begin(), messages.end(),
                     [&](const std::string& m) { return m.find(text) != std::string::npos; });
}

bool waitFor(const std::atomic<bool>& flag) {
  return TestKit::waitUntil([&] { return flag.load(); });
}

// ---------------------------------------------------------------------------
// What a scan answers before it reads anything.

struct RefusalCase {
  const char* FName;
  std::uint64_t FBlocks;
  std::function<void(VX::Korvex&, FakeDeviceSetup&)> FArrange;
  EResult FExpected;
  const char* FLogged;  // a debug line that says why, or null
};

class ScanRefusalTest : public ScanFixture, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ScanRefusalTest, RefusesWithoutReadingAndStaysIdle) {
  const RefusalCase& c = GetParam();
  TestKit::LogCapture log;
  FakeDeviceSetup setup;
  c.FArrange(FEngine, setup);
  VX::Device* device = addDevice(deviceBytes(c.FBlocks, {}), setup);
  EXPECT_EQ(scan(std::string(c.FName) == "NullDevice" ? nullptr : device), c.FExpected);
  if (c.FLogged) {
    EXPECT_TRUE(logged(log, c.FLogged)) << c.FLogged;
  }
  EXPECT_EQ(faults().FReads.load(), 0u);
  EXPECT_EQ(FHandler.offered() + FHandler.readsCompleted() + static_cast<int>(FHandler.progress().size()), 0);
  EXPECT_FALSE(FEngine.scanning());
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, ScanRefusalTest,
    ::testing::Values(
        RefusalCase{"NullDevice", 64, [](VX::Korvex&, FakeDeviceSetup&) {}, ErrorCodes::resInvalidParameter, nullptr},
        RefusalCase{"NotReady", 64, [](VX::Korvex&, FakeDeviceSetup& s) { s.FReady = false; }, ErrorCodes::resNotReady,
                    nullptr},
        // No blocks to read: as good as not ready, and nothing to divide by.
        RefusalCase{"NoBlocks", 0, [](VX::Korvex&, FakeDeviceSetup&) {}, ErrorCodes::resNotReady, nullptr},
        RefusalCase{"NoBlockSize", 64, [](VX::Korvex&, FakeDeviceSetup& s) { s.FBlockSize = 0; },
                    ErrorCodes::resNotReady, nullptr},
        RefusalCase{"ReaderNotCreated", 64,
                    [](VX::Korvex&, FakeDeviceSetup& s) { s.FOpenResult = ErrorCodes::resAccessDenied; },
                    ErrorCodes::resAccessDenied, nullptr},
        RefusalCase{"VirtualBlockNotAMultiple", 64, [](VX::Korvex& e, FakeDeviceSetup&) { EXPECT_EQ(e.setScanRange(1000, 0, 0), ErrorCodes::resOK); },
                    ErrorCodes::resInvalidConfiguration, "Virtual block size 1000 not a multiple of native block size 512"},
        RefusalCase{"BeginAtTheBlockCount", 64, [](VX::Korvex& e, FakeDeviceSetup&) { EXPECT_EQ(e.setScanRange(4096, 64, 72), ErrorCodes::resOK); },
                    ErrorCodes::resInvalidConfiguration, "Native begin block 64 outside valid range \\[0, 64>"},
        // 12 device blocks are one and a half virtual blocks of 4096 bytes.
        RefusalCase{"RangeNotWholeVirtualBlocks", 64, [](VX::Korvex& e, FakeDeviceSetup&) { EXPECT_EQ(e.setScanRange(4096, 0, 12), ErrorCodes::resOK); },
                    ErrorCodes::resInvalidConfiguration, "Native block count 12 not a multiple of virtual block size 4096"},
        RefusalCase{"EndPastTheDevice", 64, [](VX::Korvex& e, FakeDeviceSetup&) { EXPECT_EQ(e.setScanRange(4096, 8, 72), ErrorCodes::resOK); },
                    ErrorCodes::resInvalidConfiguration, "Native end block 72 larger than block count 64"},
        RefusalCase{"DeviceSmallerThanAVirtualBlock", 4,
                    [](VX::Korvex& e, FakeDeviceSetup&) { EXPECT_EQ(e.setScanRange(4096, 0, 0), ErrorCodes::resOK); },
                    ErrorCodes::resInvalidConfiguration, nullptr},
        RefusalCase{"SectorEndPastTheBlock", 64, [](VX::Korvex& e, FakeDeviceSetup&) { EXPECT_EQ(e.setSectorOffsets(0, 600), ErrorCodes::resOK); },
                    ErrorCodes::resInvalidConfiguration, "Sector end offset 600 larger than block size 512"}),
    [](const auto& i) { return std::string(i.param.FName); });

TEST_F(ScanFixture, AnswersBusyAndInactiveByState) {
  EXPECT_EQ(FEngine.cancelScan(), ErrorCodes::resInactive);
  EXPECT_EQ(FEngine.pauseScan(), ErrorCodes::resInactive);
  EXPECT_EQ(FEngine.resumeScan(), ErrorCodes::resInactive);
}

// ---------------------------------------------------------------------------
// Scan ranges: device blocks and bytes are different units.

TEST_F(ScanFixture, ScanRangeOverTheWholeDeviceReachesItsTail) {
  // 10,000 blocks are 1,250 virtual blocks of 4096 bytes: nothing is left
  // over, and a file near the end must be found. (Files start on 4096-byte
  // boundaries: only block starts are tried.)
  VX::Device* device = addDevice(deviceBytes(10000, {{"Font.pfa", 96}, {"LNK.lnk", 9496}}));
  ASSERT_EQ(FEngine.setScanRange(4096, 0, 0), ErrorCodes::resOK);
  ASSERT_EQ(scan(device), ErrorCodes::resOK);
  expectCleanHandOver();
  EXPECT_TRUE(recovered("Font.pfa"));
  EXPECT_TRUE(recovered("LNK.lnk"));
  ASSERT_FALSE(FHandler.progress().empty());
  EXPECT_EQ(FHandler.progress().back().FEnd, 10000u * 512);
}

TEST_F(ScanFixture, ScanRangeInsideTheDeviceReadsFromItsStart) {
  // Virtual blocks over device blocks [1024, 9216): the file at block 100
  // lies before the range, the one at block 2000 inside it.
  VX::Device* device = addDevice(deviceBytes(10000, {{"Font.pfa", 100}, {"LNK.lnk", 2000}, {"Font.afm", 9300}}));
  ASSERT_EQ(FEngine.setScanRange(4096, 1024, 9216), ErrorCodes::resOK);
  ASSERT_EQ(FEngine.setSectorOffsets(0, 2), ErrorCodes::resOK);
  ASSERT_EQ(scan(device), ErrorCodes::resOK);
  expectCleanHandOver();
  EXPECT_FALSE(recovered("Font.pfa"));
  EXPECT_TRUE(recovered("LNK.lnk"));
  EXPECT_FALSE(recovered("Font.afm"));
  EXPECT_EQ(FHandler.progress().back().FEnd, (9216u - 1024u) * 512);

  // The range and the sector offsets held for that scan only.
  RecordingHandler second;
  FEngine.setEventHandler(&second);
  ASSERT_EQ(FEngine.scan(device), ErrorCodes::resOK);
  EXPECT_EQ(second.progress().back().FEnd, 10000u * 512);
  EXPECT_EQ(second.completed().size(), 3u);
}

TEST_F(ScanFixture, ADeviceSmallerThanOneBlockIsScannedWhole) {
  // 422 bytes: one block, the rest of it read as zeros.
  VX::Device* device = addDevice(std::make_shared<std::vector<std::uint8_t>>(
      TestKit::readFileBytes(TestKit::samplePath("LNK.url"))));
  ASSERT_EQ(device->blockCount(), 1u);
  ASSERT_EQ(scan(device), ErrorCodes::resOK);
  EXPECT_TRUE(recovered("LNK.url"));
  ASSERT_FALSE(FHandler.progress().empty());
  EXPECT_EQ(FHandler.progress().back().FPosition, 512u);
  EXPECT_EQ(FHandler.progress().back().FEnd, 512u);
}

// ---------------------------------------------------------------------------
// The handler decides.

TEST_F(ScanFixture, WithoutAHandlerTheScanRunsToItsEnd) {
  VX::Device* device = addDevice(deviceBytes(4096, {{"LNK.lnk", 100}}));
  EXPECT_EQ(FEngine.scan(device), ErrorCodes::resOK);
  EXPECT_FALSE(FEngine.scanning());
}

TEST_F(ScanFixture, AFileOfATypeDisabledDuringTheScanIsIgnored) {
  TestKit::LogCapture log;
  VX::Device* device = addDevice(deviceBytes(8192, {{"Font.pfa", 100}, {"LNK.lnk", 6000}}));
  FHandler.FOnRecoverable = [this](const VX::RecoveredFileInfo&) {
    FEngine.setFileTypeEnabled(FileInf::ftLNK, false);
    return true;
  };
  ASSERT_EQ(scan(device), ErrorCodes::resOK);
  EXPECT_EQ(FHandler.offered(), 1);
  EXPECT_FALSE(recovered("LNK.lnk"));
  const std::vector<std::string> messages = log.messages();
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                          [](const std::string& m) {
                            return m.find("Ignoring file of type LNK - not enabled") != std::string::npos;
                          }),
            1);
}

TEST_F(ScanFixture, AHandlerThatAnswersFalseCancelsTheScan) {
  VX::Device* device = addDevice(deviceBytes(8192, {{"Font.pfa", 100}, {"LNK.lnk", 6000}}));
  FHandler.FOnRecoverable = [](const VX::RecoveredFileInfo&) { return false; };
  EXPECT_EQ(scan(device), ErrorCodes::resCancelled);
  EXPECT_EQ(FHandler.offered(), 1);
  expectCleanHandOver();

  RecordingHandler readsRefused;
  readsRefused.FOnReadCompleted = [](std::uint64_t, std::uint32_t) { return false; };
  FEngine.setEventHandler(&readsRefused);
  EXPECT_EQ(FEngine.scan(device), ErrorCodes::resCancelled);
  EXPECT_GT(readsRefused.readsCompleted(), 0);
}

TEST_F(ScanFixture, AHandlerThatThrowsCancelsTheScanInsteadOfUnwindingIt) {
  VX::Device* device = addDevice(deviceBytes(8192, {{"Font.pfa", 100}, {"LNK.lnk", 6000}}));
  FHandler.FOnReadCompleted = [](std::uint64_t, std::uint32_t) -> bool { throw std::runtime_error("handler bug"); };
  EXPECT_EQ(scan(device), ErrorCodes::resCancelled);
  expectCleanHandOver();
}

// ---------------------------------------------------------------------------
// Pause, resume and cancel from another thread.

class PausedScanTest : public ScanFixture {
 protected:
  // Starts a scan of the shared FAT32 image that pauses itself at its first
  // completed read.
  std::future<EResult> startPaused() {
    VX::Device* device = addDevice(sharedImageBytes(ImageKind::Fat32));
    FHandler.FOnReadCompleted = [this](std::uint64_t, std::uint32_t) {
      bool expected = false;
      if (FPauseRequested.compare_exchange_strong(expected, true)) {
        EXPECT_EQ(FEngine.pauseScan(), ErrorCodes::resOK);
        FPausedNow = true;
      }
      return true;
    };
    auto result = scanAsync(device);
    EXPECT_TRUE(waitFor(FPausedNow));
    return result;
  }
  std::atomic<bool> FPauseRequested{false};
  std::atomic<bool> FPausedNow{false};
};

TEST_F(PausedScanTest, APausedScanReadsNothingUntilResumed) {
  std::future<EResult> result = startPaused();
  EXPECT_TRUE(waitUntilStill(FEngine, FHandler)) << "the paused scan does not stand still";
  const int reads = FHandler.readsCompleted();
  const int offered = FHandler.offered();
  EXPECT_TRUE(waitForPauseLooks(FEngine, 3)) << "the paused scan stops looking whether it may go on";
  EXPECT_EQ(FHandler.readsCompleted(), reads);
  EXPECT_EQ(FHandler.offered(), offered);
  EXPECT_EQ(FEngine.pauseScan(), ErrorCodes::resInvalidParameter);
  EXPECT_TRUE(FEngine.scanning());

  EXPECT_EQ(FEngine.resumeScan(), ErrorCodes::resOK);
  EXPECT_EQ(FEngine.resumeScan(), ErrorCodes::resInvalidParameter);
  EXPECT_EQ(result.get(), ErrorCodes::resOK);
  expectCleanHandOver();
  for (const PlacedSample& sample : sharedImage(ImageKind::Fat32).FPlaced) {
    const ExpectedRecovery recovery = expectedRecovery(sample);
    if (recovery.FRecognition == Recognition::None) continue;
    const std::vector<RecoveredFile> files = FHandler.completed();
    EXPECT_TRUE(std::any_of(files.begin(), files.end(),
                            [&](const RecoveredFile& f) { return startsWith(f.FBytes, recovery.FBytes); }))
        << sample.FSample;
  }
}

TEST_F(PausedScanTest, OptionsAndDeviceListsAreRefusedWhileTheScanRuns) {
  std::future<EResult> result = startPaused();
  VX::Device* device = FEngine.virtualDevice(0);
  const std::uint32_t limit = FEngine.getCacheMemoryLimit();
  EXPECT_EQ(FEngine.setCacheMemoryLimit(0x100000), ErrorCodes::resBusy);
  EXPECT_EQ(FEngine.getCacheMemoryLimit(), limit);
  EXPECT_EQ(FEngine.setScanRange(4096, 0, 0), ErrorCodes::resBusy);
  EXPECT_EQ(FEngine.setSectorOffsets(0, 2), ErrorCodes::resBusy);
  EXPECT_EQ(FEngine.setScanMode(1), ErrorCodes::resBusy);
  EXPECT_EQ(FEngine.setContentOverlapping(false), ErrorCodes::resBusy);
  EXPECT_EQ(FEngine.setDeletedFilesOnly(true), ErrorCodes::resBusy);
  EXPECT_EQ(FEngine.setLayoutAnalysisLevel(2), ErrorCodes::resBusy);
  EXPECT_EQ(FEngine.setVolumeAnalysisLevel(2), ErrorCodes::resBusy);
  EXPECT_EQ(FEngine.refreshDevices(), ErrorCodes::resBusy);
  EXPECT_EQ(FEngine.addVirtualDevice("/other.img", 512, 0, 0), ErrorCodes::resBusy);
  EXPECT_EQ(FEngine.removeVirtualDevice(device->identifier()), ErrorCodes::resBusy);
  std::int32_t sure = 7, other = 7;
  EXPECT_EQ(FEngine.detectFileSystems(device->identifier(), &sure, &other), ErrorCodes::resBusy);
  EXPECT_EQ(FEngine.scan(device), ErrorCodes::resBusy);
  EXPECT_EQ(FManager.FRescans, 1);  // only the test's own refresh
  EXPECT_EQ(FManager.FAddCalls + FManager.FRemoveCalls, 0);
  // These few are meant for a running scan.
  EXPECT_EQ(FEngine.setIOLimit(5), ErrorCodes::resOK);
  EXPECT_EQ(FEngine.getIOLimit(), 5u);

  EXPECT_EQ(FEngine.resumeScan(), ErrorCodes::resOK);
  EXPECT_EQ(result.get(), ErrorCodes::resOK);
  // The refused values never reached the scan that ran, nor the next one.
  EXPECT_EQ(FHandler.progress().back().FEnd, sharedImageBytes(ImageKind::Fat32)->size());
  EXPECT_EQ(FEngine.setScanMode(0), ErrorCodes::resOK);
}

TEST_F(PausedScanTest, CancelWhilePausedEndsTheScanWithoutAResume) {
  std::future<EResult> result = startPaused();
  EXPECT_EQ(FEngine.cancelScan(), ErrorCodes::resOK);
  ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(result.get(), ErrorCodes::resCancelled);
  expectCleanHandOver();
}

TEST_F(ScanFixture, CancelDuringAScanHandsEveryQueuedFileBack) {
  VX::Device* device = addDevice(sharedImageBytes(ImageKind::Fat32));
  std::atomic<bool> offered{false};
  std::atomic<bool> canceled{false};
  // The first file waits in its callback until the test has cancelled.
  FHandler.FOnRecoverable = [&](const VX::RecoveredFileInfo&) {
    offered = true;
    waitFor(canceled);
    return true;
  };
  std::future<EResult> result = scanAsync(device);
  ASSERT_TRUE(waitFor(offered));
  EXPECT_EQ(FEngine.cancelScan(), ErrorCodes::resOK);
  canceled = true;
  EXPECT_EQ(result.get(), ErrorCodes::resCancelled);
  EXPECT_EQ(FHandler.offered(), 1);  // nothing offered after the cancel
  expectCleanHandOver();
  EXPECT_EQ(FEngine.cancelScan(), ErrorCodes::resInactive);
}

// ---------------------------------------------------------------------------
// A device that fails reads.

TEST_F(ScanFixture, UnreadableBlocksAreReportedAndTheScanGoesOnBehindThem) {
  // Font.pfa lies in the second 1 MiB chunk, which cannot be read; the files
  // before and after it can.
  VX::Device* device =
      addDevice(deviceBytes(8192, {{"LNK.lnk", 100}, {"Font.pfa", 2100}, {"Font.afm", 4200}, {"LNK.url", 8000}}));
  faults().add(2048, 4096, ErrorCodes::resIOError);
  ASSERT_EQ(scan(device), ErrorCodes::resOK);
  expectCleanHandOver();
  const auto defects = FHandler.defects();
  ASSERT_FALSE(defects.empty());
  for (const auto& [first, count] : defects) {
    EXPECT_GE(first, 2048u);
    EXPECT_LE(first + count, 4096u);
  }
  // Once each, however often the scan or the writer comes back to a range.
  auto sorted = defects;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_TRUE(recovered("LNK.lnk"));
  EXPECT_FALSE(recovered("Font.pfa"));
  EXPECT_TRUE(recovered("Font.afm"));
  EXPECT_TRUE(recovered("LNK.url"));
  EXPECT_EQ(FHandler.progress().back().FPosition, 8192u * 512);
}

struct OpenFileCase {
  const char* FName;
  std::uint64_t FFaultEnd;  // reads of blocks [2048, FFaultEnd) fail
  EResult FFault;
  EResult FExpected;  // what the scan answers
  std::uint64_t FFileEnd;  // the block where the file ends
};

class OpenFileAtAFailureTest : public ScanFixture, public ::testing::WithParamInterface<OpenFileCase> {};

TEST_P(OpenFileAtAFailureTest, RunsOverBadSectorsAndEndsWhereTheDeviceStops) {
  const OpenFileCase& c = GetParam();
  // Font.pfa is sized until the next file, and none follows before the
  // failed range at 1 MiB: the file is still open when the reads fail.
  const auto bytes = deviceBytes(8192, {{"Font.pfa", 100}});
  VX::Device* device = addDevice(bytes);
  faults().add(2048, c.FFaultEnd, c.FFault);
  ASSERT_EQ(scan(device), c.FExpected);
  expectCleanHandOver();
  ASSERT_EQ(FHandler.completed().size(), 1u);
  const std::vector<std::uint8_t> expected(bytes->begin() + 100 * 512, bytes->begin() + c.FFileEnd * 512);
  EXPECT_EQ(FHandler.completed().front().FType, FileInf::ftPFB);
  EXPECT_TRUE(FHandler.completed().front().FBytes == expected);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, OpenFileAtAFailureTest,
    // Bad sectors read as zeros (these are zeros anyway): the file runs on
    // over them to the device's end, as it would over any other data. The
    // gone device is reported by the read-ahead, often before the analysis
    // reaches 1 MiB: the file must still run to that point.
    ::testing::Values(OpenFileCase{"UnreadableRange", 4096, ErrorCodes::resIOError, ErrorCodes::resOK, 8192},
                      OpenFileCase{"DeviceGone", 8192, ErrorCodes::resNotReady, ErrorCodes::resNotReady, 2048}),
    [](const auto& i) { return std::string(i.param.FName); });

class DeviceStopsTest : public ScanFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(DeviceStopsTest, EndsTheScanWithNotReadyAndKeepsWhatWasWritten) {
  const bool withHandler = GetParam();
  // The samples lie in the first chunks; from 8 MiB on the device is gone.
  const auto bytes = sharedImageBytes(ImageKind::Fat32);
  VX::Device* device = addDevice(bytes);
  faults().add(16384, bytes->size() / 512, ErrorCodes::resNotReady);
  if (!withHandler) {
    EXPECT_EQ(FEngine.scan(device), ErrorCodes::resNotReady);
    EXPECT_FALSE(FEngine.scanning());
    return;
  }
  EXPECT_EQ(scan(device), ErrorCodes::resNotReady);
  expectCleanHandOver();  // every completed file was finished, whole
  ASSERT_FALSE(FHandler.defects().empty());
  EXPECT_GE(FHandler.defects().front().first, 16384u);
  // The files whose end was known before the device went away were written
  // and stay written.
  EXPECT_TRUE(recovered("LNK.lnk"));
  EXPECT_TRUE(recovered("LNK.url"));
  // No file runs into the gone part: the Minolta sample, cut short, claims
  // 12 MB by its sensor's geometry, but ends at the file found behind its
  // header blocks.
  EXPECT_EQ(FHandler.canceled(), 0);
}

INSTANTIATE_TEST_SUITE_P(Handler, DeviceStopsTest, ::testing::Bool(),
                         [](const auto& i) { return i.param ? "WithHandler" : "WithoutHandler"; });

}  // namespace

}  // namespace KorvexScanTestFile

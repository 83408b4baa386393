#include "VXApp/BackupController.h"

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Device.h"
#include "TestKit/FakeBlockReader.h"
#include "TestKit/TempDir.h"
#include "TestKit/WithoutRights.h"
#include "VXApp/BackupThread.h"
#include "VXApp/Support/ControllerMachine.h"
#include "Recovery/Support/DeviceKit.h"

namespace BackupControllerTestFile {

namespace {

using ErrorCodes::EResult;
using TestKit::FakeBlockReader;
using VXApp::BackupController;
using VXApp::EBackupState;

std::uint64_t fileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : ~std::uint64_t{0};
}

// A disk of 2500 blocks whose copy reads from `reader`, which the test gates.
class BackupControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineTest::FakeDeviceSetup setup;
    setup.FIdentifier = FDir.file("sdb");
    setup.FBytes = std::make_shared<std::vector<std::uint8_t>>(2500 * 512);
    FNode = std::make_unique<EngineTest::FakePhysicalDevice>(setup);
    FDevice = std::make_unique<VX::Device>(nullptr, nullptr, FNode.get(), nullptr);
    FBackup.setThreadFactory([this](VX::Device* device, const std::string& target) {
      ++FThreadsMade;
      EXPECT_EQ(device, FDevice.get());
      return std::make_unique<VXApp::BackupThread>(FReader, target);
    });
  }

  TestKit::TempDir FDir;
  FakeBlockReader FReader{512, 2500};
  std::unique_ptr<EngineTest::FakePhysicalDevice> FNode;
  std::unique_ptr<VX::Device> FDevice;
  int FThreadsMade = 0;
  BackupController FBackup;
};

TEST_F(BackupControllerTest, ProgressFollowsTheCopyAndTheCompleteImageBecomesTheDeviceToScan) {
  VXAppTest::Machine machine;
  const std::string image = FDir.file("Backup.IMG");
  FReader.closeGate();
  ASSERT_EQ(FBackup.start(FDevice.get(), image), ErrorCodes::resOK);
  EXPECT_EQ(FBackup.state(), EBackupState::Copying);
  EXPECT_EQ(FBackup.result(), ErrorCodes::resBusy);
  EXPECT_FALSE(FBackup.mayClose()) << "the outcome must still be shown";
  EXPECT_TRUE(FBackup.cancelEnabled());
  EXPECT_EQ(FBackup.outcomeKey(), "");
  EXPECT_EQ(FBackup.start(FDevice.get(), image), ErrorCodes::resActive);
  EXPECT_FALSE(FBackup.adoptImage(*machine.controller)) << "nothing to adopt while copying";

  FReader.permit(16);  // the first run's 32 KiB pieces
  ASSERT_TRUE(FReader.waitForReads(16));
  ASSERT_TRUE(FReader.waitForWaiting(1));  // the first run is written, the second waits
  FBackup.tick();
  EXPECT_EQ(FBackup.percent(), 40);
  EXPECT_EQ(FBackup.state(), EBackupState::Copying);

  FReader.openGate();
  FBackup.waitForEnd();
  EXPECT_EQ(FBackup.state(), EBackupState::Completed);
  EXPECT_EQ(FBackup.result(), ErrorCodes::resOK);
  EXPECT_EQ(FBackup.percent(), 100);
  EXPECT_TRUE(FBackup.mayClose());
  EXPECT_FALSE(FBackup.cancelEnabled());
  EXPECT_EQ(FBackup.outcomeKey(), "DialogSave.SaveCompleted");
  const Translation::VariableSet variables = FBackup.outcomeVariables(FDevice.get());
  EXPECT_FALSE(variables.has("Error"));
  EXPECT_EQ(variables.get("Identifier"), FDir.file("sdb"));
  EXPECT_EQ(fileSize(image), 2500u * 512);
  EXPECT_EQ(FBackup.start(FDevice.get(), image), ErrorCodes::resActive) << "one run per object";

  ASSERT_TRUE(FBackup.adoptImage(*machine.controller));
  EXPECT_EQ(machine.controller->selectedDeviceID(), image);
  ASSERT_NE(machine.controller->selectedDevice(), nullptr);
  EXPECT_EQ(machine.controller->selectedDevice()->deviceClass(), VX::dcVirtual);
}

TEST_F(BackupControllerTest, ACancelEndsTheRunAsFailedAndKeepsThePartialImageOutOfTheList) {
  VXAppTest::Machine machine;
  const std::string before = machine.controller->selectedDeviceID();
  const std::string image = FDir.file("Backup.IMG");
  FReader.closeGate();
  ASSERT_EQ(FBackup.start(FDevice.get(), image), ErrorCodes::resOK);
  FReader.permit(16);  // the first run's 32 KiB pieces
  ASSERT_TRUE(FReader.waitForReads(16));
  ASSERT_TRUE(FReader.waitForWaiting(1));

  FBackup.cancel();
  EXPECT_FALSE(FBackup.cancelEnabled()) << "asked once";
  FBackup.tick();
  EXPECT_EQ(FBackup.state(), EBackupState::Copying) << "the thread still waits at its read";
  EXPECT_FALSE(FBackup.mayClose());
  FBackup.cancel();  // a second press changes nothing

  FReader.openGate();
  FBackup.waitForEnd();
  EXPECT_EQ(FBackup.state(), EBackupState::Failed);
  EXPECT_EQ(FBackup.result(), ErrorCodes::resCancelled);
  EXPECT_EQ(FBackup.percent(), 40);
  EXPECT_TRUE(FBackup.mayClose());
  EXPECT_EQ(FBackup.outcomeKey(), "DialogSave.SaveFailed");
  EXPECT_EQ(FBackup.outcomeVariables(nullptr).get("Error"), "resCancelled");
  EXPECT_EQ(FReader.reads().size(), 17u) << "the piece that waited, then no more";
  EXPECT_EQ(fileSize(image), 1024u * 512) << "the partial image stays where it is";
  EXPECT_FALSE(FBackup.adoptImage(*machine.controller));
  EXPECT_EQ(machine.controller->selectedDeviceID(), before);
  EXPECT_EQ(machine.controller->findDevice(image), nullptr);
}

TEST_F(BackupControllerTest, RefusedStartsWriteNothingAndFailedTargetsEndTheRun) {
  ASSERT_EQ(::mkdir(FDir.file("folder").c_str(), 0755), 0);
  struct Case {
    const char* FName;
    bool FWithDevice;
    std::string FTarget;
    EResult FStart;  // refused: Idle, no thread made
    EResult FEnd;    // started: the run's outcome
  } const cases[] = {
      {"NoDevice", false, FDir.file("Backup.IMG"), ErrorCodes::resInvalidParameter, ErrorCodes::resOK},
      {"NoName", true, "", ErrorCodes::resInvalidParameter, ErrorCodes::resOK},
      {"TheDeviceItself", true, FDir.file("sdb"), ErrorCodes::resDestinationOnScannedDevice, ErrorCodes::resOK},
      {"MissingFolder", true, FDir.file("missing/Backup.IMG"), ErrorCodes::resOK, ErrorCodes::resNotFound},
      {"AFolder", true, FDir.file("folder"), ErrorCodes::resOK, ErrorCodes::resUnhandledOSError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    BackupController backup;
    int made = 0;
    backup.setThreadFactory([&](VX::Device*, const std::string& target) {
      ++made;
      return std::make_unique<VXApp::BackupThread>(FReader, target);
    });
    VX::Device* device = c.FWithDevice ? FDevice.get() : nullptr;
    EXPECT_EQ(BackupController::checkTarget(device, c.FTarget), c.FStart);
    ASSERT_EQ(backup.start(device, c.FTarget), c.FStart);
    if (c.FStart != ErrorCodes::resOK) {
      EXPECT_EQ(made, 0);
      EXPECT_EQ(backup.state(), EBackupState::Idle);
      EXPECT_TRUE(backup.mayClose());
      continue;
    }
    backup.waitForEnd();
    EXPECT_EQ(backup.state(), EBackupState::Failed);
    EXPECT_EQ(backup.result(), c.FEnd);
    EXPECT_EQ(backup.outcomeVariables(nullptr).get("Error"), ErrorCodes::resultAsString(c.FEnd));
  }
  EXPECT_TRUE(FReader.reads().empty()) << "no target, no read";
  EXPECT_EQ(fileSize(FDir.file("Backup.IMG")), ~std::uint64_t{0});
}

// What the Device page's "Save as disk image" is offered for: a disk with a
// medium that this user may read; never an image file.
TEST(BackupControllerRightsTest, OnlyADeviceThisUserMayReadCanBeCopied) {
  struct Case {
    const char* name;
    bool readable;
    bool ready;
    bool image;
    bool copied;
  };
  const Case cases[] = {
      {"ReadableCard", true, true, false, true},
      {"OnlyRootMayRead", false, true, false, false},
      {"NoMedium", true, false, false, false},
      {"ImageFile", true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineTest::FakeDeviceSetup setup;
    setup.FIdentifier = "/dev/sdb";
    setup.FBytes = std::make_shared<std::vector<std::uint8_t>>(4096);
    setup.FReadAccess = c.readable;
    setup.FReady = c.ready;
    EngineTest::FakePhysicalDevice node(setup);
    EngineTest::FakeVirtualDevice file(setup);
    VX::Device device(nullptr, nullptr, c.image ? nullptr : &node, c.image ? &file : nullptr);
    EXPECT_EQ(BackupController::canCopy(&device), c.copied);
  }
  EXPECT_FALSE(BackupController::canCopy(nullptr));
}

// A card reader's node as udev leaves it (root's, mode 0600): the run fails
// as access denied, the result the wizard words as the need for
// administrator rights.
TEST(BackupControllerRightsTest, ANodeOnlyRootMayReadEndsAsAccessDenied) {
  TestKit::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);  // the target folder is the user's to write
  dir.writeFile("sdb", std::vector<std::uint8_t>(4096));
  ASSERT_EQ(::chmod(dir.file("sdb").c_str(), 0600), 0);
  EngineTest::FakeDeviceSetup setup;
  setup.FIdentifier = dir.file("sdb");
  setup.FBytes = std::make_shared<std::vector<std::uint8_t>>(4096);
  EngineTest::FakePhysicalDevice node(setup);
  VX::Device device(nullptr, nullptr, &node, nullptr);
  const std::string faults = TestKit::runWithoutRights([&] {
    BackupController backup;  // the real copy of the device's node
    if (backup.start(&device, dir.file("Backup.IMG")) != ErrorCodes::resOK) return std::string("not started");
    backup.waitForEnd();
    std::string out;
    if (backup.state() != EBackupState::Failed) out += "not failed; ";
    if (backup.outcomeKey() != "DialogSave.SaveFailed") out += "key " + backup.outcomeKey() + "; ";
    const std::string error = backup.outcomeVariables(nullptr).get("Error");
    if (error != "resAccessDenied") out += "error " + error + "; ";
    return out;
  });
  EXPECT_EQ(faults, "");
}

}  // namespace

}  // namespace BackupControllerTestFile

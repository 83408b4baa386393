// Whether the device about to be searched holds the settings file and the
// debug log, judged by the device layer itself: a fake sysfs and mount table
// in which the memory card's volume carries the device number of the file
// system the home folder lives on (or a device-mapper volume on the SATA
// disk does).
#include "VXApp/VXBaseController.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Application/ControllerTestKit.h"
#include "Engine/Korvex.h"
#include "TestKit/FakeCardMachine.h"
#include "TestKit/TempDir.h"

namespace DeferredWritesOnCardTestFile {

namespace {

using TestKit::FakeCardMachine;

class CardMachineController : public VXApp::VXBaseController {
 public:
  CardMachineController(const ControllerTestKit::Install& install, Devices::DeviceManager& devices)
      : VXBaseController("", "VX5.OEM", install.facts), FDevices(devices) {}
  std::unique_ptr<VX::Korvex> createEngine() override { return std::make_unique<VX::Korvex>(&FDevices); }

 private:
  Devices::DeviceManager& FDevices;
};

TEST(DeferredWritesOnCardTest, OnlyTheDeviceHoldingTheHomeFolderDefersTheWrites) {
  using EHolder = FakeCardMachine::EHolder;
  struct Row {
    const char* what;
    EHolder holder;  // where the home folder's file system lives
    std::string device;
    bool defers;
  } const rows[] = {
      {"home on the card, the card's volume searched", EHolder::Card, FakeCardMachine::kCardVolume, true},
      {"home on the card, the card reader's disk searched", EHolder::Card, FakeCardMachine::kCardDisk, true},
      {"home on a mapped volume of sda1, the card searched", EHolder::MappedVolume, FakeCardMachine::kCardVolume,
       false},
      {"home on a mapped volume of sda1, sda1 searched", EHolder::MappedVolume, FakeCardMachine::kSataVolume, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ControllerTestKit::Install install;
    install.writeOEM(install.sharedOEM());
    TestKit::TempDir machineDir;  // on the file system of the home folder
    FakeCardMachine machine(machineDir, row.holder);
    CardMachineController c(install, machine.devices());
    c.initialize();
    c.updateDeviceList();
    c.setDebugLog(true);
    c.setSelectedDevice(row.device);
    ASSERT_NE(c.selectedDevice(), nullptr);

    c.startScan();
    EXPECT_EQ(c.settingsWritesDeferred(), row.defers);
    EXPECT_EQ(c.logWritesDeferred(), row.defers);
    // No device has a node in this machine: the scan ends at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (c.isBusy() && std::chrono::steady_clock::now() < deadline) {
      c.onTimer();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(c.isBusy());
    EXPECT_FALSE(c.settingsWritesDeferred());
    EXPECT_FALSE(c.logWritesDeferred());
  }
}

}  // namespace

}  // namespace DeferredWritesOnCardTestFile

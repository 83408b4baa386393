#include "Engine/Device.h"
#include "Engine/Korvex.h"
#include "Engine/LogicalDevice.h"
#include "Engine/PhysicalDevice.h"
#include "Engine/VirtualDevice.h"
#include "Support/FakeDevices.h"

#include <gtest/gtest.h>

#include <string>

namespace KorvexDevicesTestFile {

namespace {

using namespace EngineTest;

FakeDeviceSetup named(const std::string& identifier, std::uint64_t blocks = 8) {
  FakeDeviceSetup setup;
  setup.FIdentifier = identifier;
  setup.FBytes = std::make_shared<std::vector<std::uint8_t>>(blocks * 512);
  return setup;
}

TEST(KorvexDevicesTest, ListsOneWrapperPerDeviceAfterARefreshInTheManagersOrder) {
  FakeDeviceManager manager;
  manager.addLogical(named("/dev/sdb1"));
  manager.addLogical(named("/dev/sdb2"));
  manager.addLogical(named("/dev/sdb1"));  // a repeated identifier gets no wrapper
  manager.addPhysical(named("/dev/sdb"));
  manager.addVirtual(named("/images/card.img"));
  VX::Korvex engine(&manager);
  EXPECT_EQ(engine.logicalDeviceCount() + engine.physicalDeviceCount() + engine.virtualDeviceCount(), 0u);

  ASSERT_EQ(engine.refreshDevices(), ErrorCodes::resOK);
  ASSERT_EQ(engine.logicalDeviceCount(), 2u);
  EXPECT_STREQ(engine.logicalDevice(0)->identifier(), "/dev/sdb1");
  EXPECT_STREQ(engine.logicalDevice(1)->identifier(), "/dev/sdb2");
  EXPECT_EQ(engine.logicalDevice(2), nullptr);
  ASSERT_EQ(engine.physicalDeviceCount(), 1u);
  EXPECT_EQ(engine.physicalDevice(0)->deviceClass(), VX::dcPhysical);
  ASSERT_EQ(engine.virtualDeviceCount(), 1u);
  EXPECT_EQ(engine.virtualDevice(0)->deviceClass(), VX::dcVirtual);
  EXPECT_STREQ(engine.virtualDevice(0)->fileName(), "/images/card.img");

  // Lookups are exact, per list, and find the first of equal identifiers.
  EXPECT_EQ(engine.findLogicalDevice("/dev/sdb1"), engine.logicalDevice(0));
  EXPECT_EQ(engine.findLogicalDevice("/dev/SDB1"), nullptr);
  EXPECT_EQ(engine.findLogicalDevice("/dev/sdb"), nullptr);
  EXPECT_EQ(engine.findPhysicalDevice("/dev/sdb"), engine.physicalDevice(0));
  EXPECT_EQ(engine.findVirtualDevice(nullptr), nullptr);

  // A failing rescan leaves the lists as they were.
  manager.FRescanResult = ErrorCodes::resIOError;
  EXPECT_EQ(engine.refreshDevices(), ErrorCodes::resIOError);
  EXPECT_EQ(engine.logicalDeviceCount(), 2u);
}

TEST(KorvexDevicesTest, ImageFilesAreRegisteredWithTheManagerAndListedAfterTheNextRefresh) {
  FakeDeviceManager manager;
  VX::Korvex engine(&manager);
  EXPECT_EQ(engine.addVirtualDevice("/images/a.img", 512, 0, 0), ErrorCodes::resOK);
  EXPECT_EQ(engine.addVirtualDevice(std::wstring(L"/images/a.img"), 512, 0, 0), ErrorCodes::resInvalidParameter);
  EXPECT_EQ(engine.virtualDeviceCount(), 0u);
  ASSERT_EQ(engine.refreshDevices(), ErrorCodes::resOK);
  EXPECT_EQ(engine.virtualDeviceCount(), 1u);

  // Removal asks the manager only for a listed device.
  EXPECT_EQ(engine.removeVirtualDevice("/images/b.img"), ErrorCodes::resNotFound);
  EXPECT_EQ(manager.FRemoveCalls, 0);
  EXPECT_EQ(engine.removeVirtualDevice(std::wstring(L"/images/a.img")), ErrorCodes::resOK);
  EXPECT_EQ(engine.virtualDeviceCount(), 0u);
  EXPECT_EQ(manager.virtualDeviceCount(), 0u);
  EXPECT_EQ(engine.addVirtualDevice(static_cast<const char*>(nullptr), 512, 0, 0), ErrorCodes::resInvalidParameter);
}

TEST(KorvexDevicesTest, AnImageListRefreshLooksForNoDisksAndKeepsTheirWrappers) {
  FakeDeviceManager manager;
  manager.addPhysical(named("/dev/sdb"));
  VX::Korvex engine(&manager);
  ASSERT_EQ(engine.refreshDevices(), ErrorCodes::resOK);
  VX::Device* disk = engine.physicalDevice(0);
  const int rescans = manager.FRescans;

  ASSERT_EQ(engine.addVirtualDevice("/images/a.img", 512, 0, 0), ErrorCodes::resOK);
  ASSERT_EQ(engine.refreshVirtualDevices(), ErrorCodes::resOK);
  EXPECT_EQ(manager.FRescans, rescans);
  ASSERT_EQ(engine.virtualDeviceCount(), 1u);
  EXPECT_STREQ(engine.virtualDevice(0)->fileName(), "/images/a.img");
  EXPECT_EQ(engine.physicalDevice(0), disk);
  // Again: the image is listed once.
  ASSERT_EQ(engine.refreshVirtualDevices(), ErrorCodes::resOK);
  EXPECT_EQ(engine.virtualDeviceCount(), 1u);
}

TEST(KorvexDevicesTest, DeletesOnlyTheDeviceManagerItCreated) {
  bool destroyed = false;
  {
    FakeDeviceManager manager(&destroyed);
    { VX::Korvex engine(&manager); }
    EXPECT_FALSE(destroyed);
  }
  EXPECT_TRUE(destroyed);
  // The engine's own manager lists no image file it was not given.
  VX::Korvex own;
  EXPECT_EQ(own.virtualDeviceCount(), 0u);
}

TEST(DeviceWrapperTest, AnswersFallbacksWhenEmptyAndPrefersTheLogicalDevice) {
  const VX::Device empty(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(empty.deviceClass(), VX::dcUnknown);
  EXPECT_EQ(empty.identifier(), nullptr);
  EXPECT_EQ(empty.uniquePath(), nullptr);
  EXPECT_TRUE(empty.readOnly());
  EXPECT_FALSE(empty.ready());
  EXPECT_FALSE(empty.readAccess());
  EXPECT_EQ(empty.blockSize(), 0u);
  EXPECT_EQ(empty.blockCount(), 0u);
  EXPECT_FALSE(empty.isFileOnDevice("/x"));
  EXPECT_FALSE(empty.withoutAccessProbe());

  FakeLogicalDevice volume(named("/dev/sdc1", 16));
  FakePhysicalDevice disk(named("/dev/sdc", 64));
  const VX::Device both(nullptr, &volume, &disk, nullptr);
  EXPECT_EQ(both.deviceClass(), VX::dcLogical);
  EXPECT_STREQ(both.identifier(), "/dev/sdc1");
  EXPECT_EQ(both.blockCount(), 16u);
  EXPECT_TRUE(both.isFileOnDevice("/dev/sdc1"));

  const VX::PhysicalDevice diskOnly(nullptr, &disk);
  EXPECT_EQ(diskOnly.deviceClass(), VX::dcPhysical);
  EXPECT_EQ(diskOnly.blockCount(), 64u);
  EXPECT_FALSE(diskOnly.withoutAccessProbe());
  FakeVirtualDevice file(named("/images/x.img"));
  EXPECT_TRUE(VX::VirtualDevice(nullptr, &file).withoutAccessProbe());
}

TEST(DeviceWrapperTest, KindQueriesForwardToTheirKindAndFindRelatedWrappers) {
  FakeDeviceManager manager;
  FakeDeviceSetup disk = named("/dev/sdd", 64);
  disk.FRelated = {"/dev/sdd1", "/dev/sdd9"};  // the second volume is not listed
  manager.addPhysical(disk);
  FakeDeviceSetup volume = named("/dev/sdd1", 32);
  volume.FRelated = {"/dev/sdd"};
  volume.FMountPoints = {"/media/card"};
  manager.addLogical(volume);
  manager.addLogical(volume);  // same identifier again: the first is found
  VX::Korvex engine(&manager);
  ASSERT_EQ(engine.refreshDevices(), ErrorCodes::resOK);
  VX::Device* diskWrapper = engine.physicalDevice(0);
  VX::Device* volumeWrapper = engine.logicalDevice(0);

  EXPECT_EQ(diskWrapper->physicalDeviceType(), VX::pdtRemovableDisk);
  EXPECT_EQ(diskWrapper->busType(), VX::btUSB);
  EXPECT_STREQ(diskWrapper->hardwareModel(), "Card Reader");
  EXPECT_EQ(diskWrapper->usbVID(), 0x05E3);
  ASSERT_EQ(diskWrapper->logicalDeviceCount(), 2u);
  EXPECT_EQ(diskWrapper->logicalDeviceAt(0), volumeWrapper);
  EXPECT_EQ(diskWrapper->logicalDeviceAt(1), nullptr);  // not in the engine's list
  EXPECT_EQ(diskWrapper->logicalDeviceAt(2), nullptr);  // out of range
  EXPECT_EQ(diskWrapper->logicalDeviceType(), VX::ldtUnknown);

  EXPECT_EQ(volumeWrapper->logicalDeviceType(), VX::ldtRemovableDisk);
  EXPECT_EQ(volumeWrapper->mountCount(), 1u);
  EXPECT_STREQ(volumeWrapper->mountPoint(0), "/media/card");
  EXPECT_EQ(volumeWrapper->mountPoint(1), nullptr);
  EXPECT_EQ(volumeWrapper->physicalDeviceAt(0), diskWrapper);
  EXPECT_STREQ(volumeWrapper->volumeLabel(), "VX5TEST");
  EXPECT_EQ(volumeWrapper->usedBlockCount(), 25u);
  // A query of another kind answers the empty wrapper's value.
  EXPECT_EQ(volumeWrapper->hardwareModel(), nullptr);
  EXPECT_EQ(volumeWrapper->logicalDeviceAt(0), nullptr);
  EXPECT_EQ(diskWrapper->fileName(), nullptr);
}

}  // namespace

}  // namespace KorvexDevicesTestFile

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BlockIO/DeviceManager.h"
#include "BlockIO/LogicalDevice.h"
#include "BlockIO/PhysicalDevice.h"
#include "OSX/src/CreateDeviceManager.h"
#include "OSX/src/MacIORegistrySource.h"
#include "linux/SysfsRegistry.h"

namespace ThisMachineDevicesTestFile {

namespace {

// Runs on whatever disks this machine has, none included, and checks only
// what holds everywhere.
TEST(ThisMachineDevicesTest, EveryVolumeLiesOnAListedDiskAndIdentifiersAreStable) {
  Devices::OSX::MacIORegistry::ScopedRegistrySource machine(std::make_shared<Platform::SysfsRegistry>("/sys"));
  std::unique_ptr<Devices::DeviceManager, void (*)(Devices::DeviceManager*)> manager(
      Devices::OSX::createDeviceManager(), Devices::OSX::destroyDeviceManager);

  auto snapshot = [&]() {
    std::vector<std::string> ids;
    for (std::uint32_t i = 0; i < manager->physicalDeviceCount(); ++i) ids.push_back(manager->physicalDevice(i)->identifier());
    ids.push_back("|");
    for (std::uint32_t i = 0; i < manager->logicalDeviceCount(); ++i) ids.push_back(manager->logicalDevice(i)->identifier());
    return ids;
  };

  ASSERT_EQ(manager->rescanDevices(), ErrorCodes::resOK);
  const auto first = snapshot();
  for (std::uint32_t i = 0; i < manager->logicalDeviceCount(); ++i) {
    const Devices::LogicalDevice* volume = manager->logicalDevice(i);
    SCOPED_TRACE(volume->identifier());
    EXPECT_GE(volume->physicalDeviceCount(), 1u);
    for (std::uint32_t d = 0; d < volume->physicalDeviceCount(); ++d)
      EXPECT_NE(manager->findPhysicalDevice(volume->physicalDeviceId(d)), nullptr);
    EXPECT_GT(volume->blockSize(), 0u);
    EXPECT_GT(volume->blockCount(), 0u);
  }
  for (std::uint32_t i = 0; i < manager->physicalDeviceCount(); ++i) {
    const Devices::PhysicalDevice* disk = manager->physicalDevice(i);
    SCOPED_TRACE(disk->identifier());
    EXPECT_GT(disk->blockSize(), 0u);
    EXPECT_GT(disk->blockCount(), 0u);
    EXPECT_EQ(std::string(disk->uniquePath()).rfind("/dev/", 0), 0u);
    for (std::uint32_t v = 0; v < disk->logicalDeviceCount(); ++v)
      EXPECT_NE(manager->findLogicalDevice(disk->logicalDeviceId(v)), nullptr);
  }

  const Devices::PhysicalDevice* firstDisk = manager->physicalDevice(0);
  ASSERT_EQ(manager->rescanDevices(), ErrorCodes::resOK);
  EXPECT_EQ(snapshot(), first);
  EXPECT_EQ(manager->physicalDevice(0), firstDisk);
}

}  // namespace

}  // namespace ThisMachineDevicesTestFile

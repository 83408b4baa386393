#include "Recovery/DeviceTexts.h"
#include "Recovery/DeviceVariables.h"

#include "Engine/Device.h"
#include "Engine/Korvex.h"
#include "Foundation/StringConversion.h"
#include "Recovery/Support/DeviceKit.h"
#include "TestKit/LogCapture.h"
#include "Translation/VariableSet.h"

#include <gtest/gtest.h>

#include <string>

namespace DeviceTextsTestFile {

namespace {

using namespace VXAppTest;

TEST(DeviceTextsTest, EveryEnumerationValueHasItsTextAndValuesOutsideHaveNone) {
  struct Row {
    std::string FText;
    std::string FExpected;
  };
  const Row rows[] = {
      {Utils::toString(VX::dcUnknown), "dcUnknown"},
      {Utils::toString(VX::EDeviceClass(3)), "dcVirtual"},
      {Utils::toString(VX::EDeviceClass(4)), ""},
      {Utils::toString(VX::EDeviceClass(-1)), ""},
      {Utils::toString(VX::EBusType(0)), "btUnknown"},
      {Utils::toString(VX::EBusType(2)), "btUSB"},
      {Utils::toString(VX::EBusType(7)), "btOFANVME"},
      {Utils::toString(VX::EBusType(10)), "btOther"},
      {Utils::toString(VX::EBusType(11)), ""},
      {Utils::toString(VX::EPhysicalDeviceType(1)), "pdtFixedDisk"},
      {Utils::toString(VX::EPhysicalDeviceType(5)), "pdtOther"},
      {Utils::toString(VX::EPhysicalDeviceType(6)), ""},
      {Utils::toString(VX::ELogicalDeviceType(3)), "ldtCDDVD"},
      {Utils::toString(VX::ELogicalDeviceType(6)), ""},
      {VX::deviceTypeKeyPart(VX::pdtRemovableDisk), "RemovableDisk"},
      {VX::deviceTypeKeyPart(VX::ldtFloppy), "Floppy"},
      {VX::deviceTypeKeyPart(VX::ELogicalDeviceType(9)), ""},
  };
  for (const Row& row : rows) EXPECT_EQ(row.FText, row.FExpected);

  // A variable set stores the same text, not the number.
  Translation::VariableSet vars;
  vars.add("BusType", VX::btFireWire);
  EXPECT_EQ(vars.get("BusType"), "btFireWire");
}

class DeviceVariablesTest : public ::testing::Test {
 protected:
  Translation::VariableSet varsOf(VX::Device* device) {
    Translation::VariableSet vars;
    EXPECT_NE(device, nullptr);
    if (device) VXApp::fillInDeviceVars(*device, vars);
    return vars;
  }
  EngineTest::FakeDeviceManager FManager;
};

TEST_F(DeviceVariablesTest, ADiskCarriesItsFirstVolumesVariablesAndAVolumeItsFirstDisks) {
  DiskSpec disk{.FIdentifier = "/dev/sdb", .FType = Devices::pdtRemovableDisk, .FBus = Devices::btUSB,
                .FVolumes = {"/dev/sdb1", "/dev/sdb2"}};
  disk.FVendor = std::string("Kingston  \0\0", 12);
  disk.FModel = "\tDataTraveler ";
  addDisk(FManager, disk);
  addVolume(FManager, {.FIdentifier = "/dev/sdb1", .FType = Devices::ldtRemovableDisk,
                       .FMountPoints = {"/media/u/CARD", "/mnt/card"}, .FDisks = {"/dev/sdb"}});
  addVolume(FManager, {.FIdentifier = "/dev/sdb2", .FDisks = {"/dev/sdb"}});
  VX::Korvex engine(&FManager);
  EXPECT_EQ(engine.refreshDevices(), ErrorCodes::resOK);

  const auto diskVars = varsOf(engine.findPhysicalDevice("/dev/sdb"));
  EXPECT_EQ(diskVars.get("DeviceClass"), "dcPhysical");
  EXPECT_EQ(diskVars.get("Identifier"), "/dev/sdb");
  EXPECT_EQ(diskVars.get("BlockSize"), "512");
  EXPECT_EQ(diskVars.get("BlockCount"), "8");
  EXPECT_EQ(diskVars.get("ReadOnly"), "true");
  EXPECT_EQ(diskVars.get("BusType"), "btUSB");
  EXPECT_EQ(diskVars.get("PhysicalDeviceType"), "pdtRemovableDisk");
  EXPECT_EQ(diskVars.get("HardwareVendor"), "Kingston");
  EXPECT_EQ(diskVars.get("HardwareModel"), "DataTraveler");
  EXPECT_EQ(diskVars.get("LogicalDeviceCount"), "2");
  // Cross-filled from the first volume; the common names stay the disk's.
  EXPECT_EQ(diskVars.get("LogicalDeviceType"), "ldtRemovableDisk");
  EXPECT_EQ(diskVars.get("MountCount"), "2");
  EXPECT_EQ(diskVars.get("MountPoint1"), "/mnt/card");
  EXPECT_EQ(diskVars.get("VolumeLabel"), "VX5TEST");

  const auto volumeVars = varsOf(engine.findLogicalDevice("/dev/sdb2"));
  EXPECT_EQ(volumeVars.get("DeviceClass"), "dcLogical");
  EXPECT_EQ(volumeVars.get("Identifier"), "/dev/sdb2");
  EXPECT_TRUE(volumeVars.has("MountPoint0"));
  EXPECT_EQ(volumeVars.get("MountPoint0"), "");
  EXPECT_EQ(volumeVars.get("MountCount"), "0");
  EXPECT_EQ(volumeVars.get("PhysicalDevice0"), "/dev/sdb");
  EXPECT_EQ(volumeVars.get("BusType"), "btUSB");
  EXPECT_EQ(volumeVars.get("HardwareVendor"), "Kingston");
  EXPECT_FALSE(volumeVars.has("FileName"));
}

TEST_F(DeviceVariablesTest, ARelatedDeviceTheEngineDoesNotListIsLoggedAndLeftOut) {
  addDisk(FManager, {.FIdentifier = "/dev/sdc", .FVolumes = {"/dev/sdc9"}});
  addVolume(FManager, {.FIdentifier = "/dev/sdd1", .FDisks = {"/dev/sdd"}});
  VX::Korvex engine(&FManager);
  EXPECT_EQ(engine.refreshDevices(), ErrorCodes::resOK);
  TestKit::LogCapture log;

  const auto diskVars = varsOf(engine.findPhysicalDevice("/dev/sdc"));
  EXPECT_EQ(diskVars.get("LogicalDeviceCount"), "1");
  EXPECT_FALSE(diskVars.has("LogicalDeviceType"));
  const auto volumeVars = varsOf(engine.findLogicalDevice("/dev/sdd1"));
  EXPECT_FALSE(volumeVars.has("BusType"));

  const auto messages = log.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find("PD /dev/sdc LD /dev/sdc9 not present"), std::string::npos) << messages[0];
  EXPECT_NE(messages[1].find("LD /dev/sdd1 PD /dev/sdd not present"), std::string::npos) << messages[1];
}

TEST_F(DeviceVariablesTest, AnImageFileCarriesItsNameAndOffsets) {
  addImage(FManager, "/images/card.img");
  VX::Korvex engine(&FManager);
  EXPECT_EQ(engine.refreshDevices(), ErrorCodes::resOK);
  Translation::VariableSet vars;
  vars.add("FileName", "kept");  // a name already present keeps its value
  VXApp::fillInDeviceVars(*engine.virtualDevice(0), vars);
  EXPECT_EQ(vars.get("DeviceClass"), "dcVirtual");
  EXPECT_EQ(vars.get("FileName"), "kept");
  EXPECT_EQ(vars.get("BeginOffset"), "0");
  EXPECT_EQ(vars.get("EndOffset"), "2660");
  EXPECT_FALSE(vars.has("BusType"));
}

}  // namespace

}  // namespace DeviceTextsTestFile

#include "Recovery/DeviceLists.h"

#include "Configuration/OEM/OEMError.h"
#include "Engine/Device.h"
#include "Engine/Korvex.h"
#include "Recovery/Support/DeviceKit.h"
#include "Recovery/Support/ShippedOEM.h"
#include "Foundation/Log.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace DeviceListsTestFile {

namespace {

using namespace VXAppTest;
using Utils::StaticVariant;

// One machine for every visibility case: a USB card reader with a mounted
// card, a SATA system disk whose volume is "/", a second fixed disk with a
// volume mounted elsewhere and two unmounted ones, a SCSI disk of another
// vendor, a disk that is not ready, an optical drive and an image file.
class DeviceListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    addDisk(FManager, {.FIdentifier = "/dev/sdb", .FVolumes = {"/dev/sdb1"}, .FModel = "Card Reader"});
    addDisk(FManager, {.FIdentifier = "/dev/sda", .FType = Devices::pdtFixedDisk, .FBus = Devices::btSATA,
                       .FVid = 0, .FPid = 0, .FVolumes = {"/dev/sda1"}, .FModel = "SSD"});
    addDisk(FManager, {.FIdentifier = "/dev/sdc", .FType = Devices::pdtFixedDisk, .FBus = Devices::btUSB,
                       .FVid = 0x0BC2, .FPid = 0x2322, .FVolumes = {"/dev/sdc1", "/dev/sdc2", "/dev/sdc3"},
                       .FModel = "Expansion"});
    addDisk(FManager, {.FIdentifier = "/dev/sdd", .FType = Devices::pdtRemovableDisk, .FBus = Devices::btSCSI,
                       .FVid = 0x05E3, .FPid = 0x0999, .FModel = "Other Reader"});
    addDisk(FManager, {.FIdentifier = "/dev/sde", .FReady = false, .FModel = "Empty Slot"});
    addDisk(FManager, {.FIdentifier = "/dev/sr0", .FType = Devices::pdtCDDVD, .FBus = Devices::btSATA,
                       .FModel = "DVD"});
    addVolume(FManager, {.FIdentifier = "/dev/sdb1", .FMountPoints = {"/media/u/CARD"}, .FDisks = {"/dev/sdb"}});
    addVolume(FManager, {.FIdentifier = "/dev/sda1", .FType = Devices::ldtFixedDisk, .FMountPoints = {"/boot", "/"},
                         .FDisks = {"/dev/sda"}});
    addVolume(FManager, {.FIdentifier = "/dev/sdc1", .FType = Devices::ldtFixedDisk,
                         .FMountPoints = {"/srv/backup"}, .FDisks = {"/dev/sdc"}});
    addVolume(FManager, {.FIdentifier = "/dev/sdc2", .FType = Devices::ldtFixedDisk, .FDisks = {"/dev/sdc"}});
    addVolume(FManager, {.FIdentifier = "/dev/sdc3", .FType = Devices::ldtFixedDisk, .FDisks = {"/dev/sdc"}});
    addImage(FManager, "/images/card.img");
    addImage(FManager, "/images/a-offline.img", false);
    EXPECT_EQ(FEngine.refreshDevices(), ErrorCodes::resOK);
  }

  std::vector<std::string> visible(const OEM::Configuration& oem, bool showAll) {
    FLists.rebuild(FEngine, oem, showAll);
    std::vector<std::string> ids;
    for (int i = 0; i < FLists.deviceCount(); ++i) ids.emplace_back(FLists.device(i)->identifier());
    return ids;
  }

  EngineTest::FakeDeviceManager FManager;
  VX::Korvex FEngine{&FManager};
  VXApp::DeviceLists FLists;
};

TEST_F(DeviceListsTest, TheShippedRulesListDisksThenVolumesThenImagesAndKeepEveryDeviceInTheFullList) {
  auto oem = editedOEM([](OEM::Group&) {});
  // Physical removable (card reader, then the SCSI one by model), optical,
  // fixed; volumes by type then first mount point; both unmounted volumes
  // (their nodes tell them apart); the image file. Not ready: hidden.
  EXPECT_EQ(visible(*oem, false),
            (std::vector<std::string>{"/dev/sdb", "/dev/sdd", "/dev/sr0", "/dev/sdc", "/dev/sda", "/dev/sdb1",
                                      "/dev/sda1", "/dev/sdc1", "/dev/sdc2", "/dev/sdc3", "/images/card.img"}));
  EXPECT_EQ(FLists.allDeviceCount(), 13);
  EXPECT_STREQ(FLists.allDevice(0)->identifier(), "/dev/sdb");
  EXPECT_STREQ(FLists.allDevice(12)->identifier(), "/images/a-offline.img");
  EXPECT_THROW(FLists.device(FLists.deviceCount()), std::out_of_range);
  EXPECT_THROW(FLists.allDevice(-1), std::out_of_range);

  // The device that is not ready is still found.
  EXPECT_STREQ(FLists.findDevice("/dev/sdc3")->identifier(), "/dev/sdc3");
  EXPECT_STREQ(FLists.findDevice("/dev/sde")->identifier(), "/dev/sde");
  EXPECT_EQ(FLists.findDevice("/dev/SDB"), nullptr);
  EXPECT_EQ(VXApp::DeviceLists::deviceSortKey(*FLists.findDevice("/dev/sdc3")), "1_3_ZZZ_/dev/sdc3");
  EXPECT_EQ(VXApp::DeviceLists::deviceSortKey(*FLists.findDevice("/dev/sda1")), "1_3_/_/dev/sda1");
  EXPECT_EQ(VXApp::DeviceLists::deviceSortKey(*FLists.findDevice("/dev/sr0")), "0_2_DVD_000001_/dev/sr0");
  EXPECT_EQ(VXApp::DeviceLists::deviceSortKey(*FLists.findDevice("/images/card.img")), "2_/images/card.img");
}

TEST_F(DeviceListsTest, VisibilityFollowsTheOemRulesInTheirOrder) {
  struct Row {
    const char* FCase;
    std::function<void(OEM::Group&)> FEdit;
    bool FShowAll;
    std::vector<std::string> FShown;   // among the devices named in FWatch
    std::vector<std::string> FWatch;
  };
  const std::vector<std::string> disks = {"/dev/sdb", "/dev/sda", "/dev/sdc", "/dev/sdd", "/dev/sr0"};
  const std::vector<std::string> volumes = {"/dev/sdb1", "/dev/sda1", "/dev/sdc1"};
  const std::vector<std::string> images = {"/images/card.img", "/images/a-offline.img"};
  auto set = [](const char* name, StaticVariant value) {
    return [name, value](OEM::Group& root) { setOEMValue(root, "Settings/Devices", name, value); };
  };
  const Row rows[] = {
      {"not ready visible", set("NotReadyVisible", StaticVariant(true)), false,
       {"/dev/sde", "/images/a-offline.img"}, {"/dev/sde", "/images/a-offline.img"}},
      {"optical excluded", set("IncludePhysicalCDDVD", StaticVariant(false)), false, {}, {"/dev/sr0"}},
      {"optical excluded, show all", set("IncludePhysicalCDDVD", StaticVariant(false)), true, {"/dev/sr0"},
       {"/dev/sr0"}},
      {"include missing, show all",
       [](OEM::Group& root) { root.group("Settings/Devices")->removeValue("IncludeLogicalFixedDisk"); }, true,
       {"/dev/sdb1"}, volumes},
      {"include false everywhere, images stay",
       [](OEM::Group& root) {
         for (const char* kind : {"Physical", "Logical"})
           for (const char* type : {"Unknown", "FixedDisk", "RemovableDisk", "CDDVD", "Floppy", "Other"})
             setOEMValue(root, "Settings/Devices", std::string("Include") + kind + type, StaticVariant(false));
       },
       false, {"/images/card.img"}, images},
      {"always hide logical, show all", set("AlwaysHideLogical", StaticVariant(true)), true, {}, volumes},
      {"system drive hidden", set("SystemDriveVisible", StaticVariant(false)), true,
       {"/dev/sdb", "/dev/sdc", "/dev/sdd", "/dev/sr0", "/dev/sdb1", "/dev/sdc1"},
       {"/dev/sdb", "/dev/sda", "/dev/sdc", "/dev/sdd", "/dev/sr0", "/dev/sdb1", "/dev/sda1", "/dev/sdc1"}},
      {"usb vendor only", set("SpecificUSBOnly", StaticVariant("05e3")), false,
       {"/dev/sdb", "/dev/sdd", "/images/card.img"}, [&] {
         auto all = disks;
         all.insert(all.end(), volumes.begin(), volumes.end());
         all.push_back("/images/card.img");
         return all;
       }()},
      {"usb vendor and product, second token", set("SpecificUSBOnly", StaticVariant("05E3/0751x; 0bc2/2322")),
       false, {"/dev/sdb", "/dev/sdc"}, disks},
      {"usb product differs", set("SpecificUSBOnly", StaticVariant("05E3/1234,,zz")), false, {}, disks},
  };
  for (const Row& row : rows) {
    auto oem = editedOEM(row.FEdit);
    const auto shown = visible(*oem, row.FShowAll);
    std::vector<std::string> watched;
    for (const auto& id : shown)
      if (std::find(row.FWatch.begin(), row.FWatch.end(), id) != row.FWatch.end()) watched.push_back(id);
    auto expected = row.FShown;
    std::sort(expected.begin(), expected.end());
    std::sort(watched.begin(), watched.end());
    EXPECT_EQ(watched, expected) << row.FCase;
  }
}

// A card reader only root may open is "not ready" to the volume layer, yet
// listed: administrator rights make it usable, and its row says so.
TEST_F(DeviceListsTest, ADeviceThatOnlyNeedsRightsIsListedThoughNotReady) {
  addDisk(FManager, {.FIdentifier = "/dev/sdf", .FVolumes = {"/dev/sdf1"}, .FReady = false, .FReadAccess = false,
                     .FModel = "Locked Reader", .FSerial = "000009"});
  addVolume(FManager, {.FIdentifier = "/dev/sdf1", .FDisks = {"/dev/sdf"}, .FReady = false, .FReadAccess = false});
  ASSERT_EQ(FEngine.refreshDevices(), ErrorCodes::resOK);
  const auto shown = visible(*editedOEM([](OEM::Group&) {}), true);
  for (const char* id : {"/dev/sdf", "/dev/sdf1"})
    EXPECT_NE(std::find(shown.begin(), shown.end(), id), shown.end()) << id;
  EXPECT_EQ(std::find(shown.begin(), shown.end(), "/dev/sde"), shown.end()) << "an empty slot stays hidden";
}

TEST_F(DeviceListsTest, AMissingIncludeValueIsLoggedAndAMissingNotReadyRuleThrows) {
  auto oem = editedOEM([](OEM::Group& root) { root.group("Settings/Devices")->removeValue("IncludePhysicalCDDVD"); });
  TestKit::LogCapture log;
  const auto shown = visible(*oem, true);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "/dev/sr0"), 0);
  const auto messages = log.messages();
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                          [](const std::string& m) {
                            return m.find("Missing OEM Value Settings/Devices/IncludePhysicalCDDVD") != std::string::npos;
                          }),
            1);

  // A file without the rule passes no start-up check; a device that is not
  // ready then meets the lookup's error.
  auto noRule = editedOEM([](OEM::Group& root) { root.group("Settings/Devices")->removeValue("NotReadyVisible"); });
  EXPECT_THROW(visible(*noRule, false), OEM::OEMError);
}

TEST_F(DeviceListsTest, AUsbTokenWhoseProductDiffersLogsOneNoMatchAndTheNextIsTried) {
  auto oem = editedOEM([](OEM::Group& root) {
    setOEMValue(root, "Settings/Devices", "SpecificUSBOnly", StaticVariant("05E3/0001 05E3/0751"));
  });
  const VX::Device& reader = *FEngine.findPhysicalDevice("/dev/sdb");
  const int level = Log::globalLevel;
  Log::globalLevel = Log::llDebug;
  TestKit::LogCapture log;
  EXPECT_TRUE(VXApp::DeviceLists::includeDevice(reader, *oem, false));
  const auto messages = log.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find("No match for Token=05E3/0001 VID=1507 PID=1 Dev="), std::string::npos) << messages[0];
  EXPECT_NE(messages[1].find("Match for Token=05E3/0751 Dev="), std::string::npos) << messages[1];
  Log::globalLevel = level;
}

}  // namespace

}  // namespace DeviceListsTestFile

#include "VXApp/DeviceIcons.h"

#include "Configuration/OEM/Group.h"
#include "Configuration/OEM/OEMError.h"
#include "Engine/Korvex.h"
#include "Image/ImageData.h"
#include "Recovery/Support/DeviceKit.h"
#include "Recovery/Support/ShippedOEM.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace DeviceIconsTestFile {

namespace {

using namespace VXAppTest;

class DeviceIconsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(loadShippedOEM(FShipped));
    addDisk(FManager, {.FIdentifier = "/dev/sdb", .FBus = Devices::btUSB, .FVolumes = {"/dev/sdb1"}});
    addVolume(FManager, {.FIdentifier = "/dev/sdb1", .FMountPoints = {"/media/card"}, .FDisks = {"/dev/sdb"}});
    addDisk(FManager, {.FIdentifier = "/dev/nvme0n1", .FType = Devices::pdtFixedDisk, .FBus = Devices::btNVME});
    addImage(FManager, "/images/card.img");
    EXPECT_EQ(FEngine.refreshDevices(), ErrorCodes::resOK);
  }

  // A real picture of the shipped file, so that every rule has its own.
  const Utils::StaticVariant& picture(const std::string& brand) const {
    return FShipped("UI/Graphics/Brands/" + brand)->value();
  }
  // A rule group: (variable, expression) pairs, then the picture.
  void addRule(OEM::Group& icons, const std::string& name, std::vector<std::pair<std::string, std::string>> rules,
               const std::string& brand) {
    auto* rule = new OEM::Group(name, "");
    for (const auto& [variable, expression] : rules) rule->addValue(variable, Utils::StaticVariant(expression));
    rule->addValue("Image", picture(brand));
    icons.addGroup(rule);
  }

  OEM::Configuration FShipped;
  EngineTest::FakeDeviceManager FManager;
  VX::Korvex FEngine{&FManager};
};

TEST_F(DeviceIconsTest, TheShippedRulesGiveImageFilesUsbAndOtherDisksTheirOwnPictures) {
  VXApp::DeviceIcons icons;
  icons.initFromOEM(*FShipped.group("UI/Config/DeviceList/Icons"));
  ASSERT_EQ(icons.ruleCount(), 7);
  for (int i = 0; i < icons.ruleCount(); ++i) EXPECT_GT(icons.rule(i).image->width(), 0u) << "rule " << i;

  EXPECT_EQ(icons.icon(), icons.rule(0).image);
  EXPECT_EQ(icons.icon(FEngine.findVirtualDevice("/images/card.img")), icons.rule(0).image);
  EXPECT_EQ(icons.icon(FEngine.findPhysicalDevice("/dev/sdb")), icons.rule(3).image);
  // The volume has no bus of its own: it takes its disk's.
  EXPECT_EQ(icons.icon(FEngine.findLogicalDevice("/dev/sdb1")), icons.rule(3).image);
  EXPECT_EQ(icons.icon(FEngine.findPhysicalDevice("/dev/nvme0n1")), icons.rule(6).image);
}

TEST_F(DeviceIconsTest, TheFirstRuleWhoseExpressionsAllMatchWins) {
  struct Row {
    const char* FCase;
    std::vector<std::pair<std::string, std::string>> FExpressions;
    bool FMatchesUsbDisk;
    bool FMatchesNoDevice;
  };
  const Row rows[] = {
      {"picture only", {}, true, true},
      {"virtual class", {{"DeviceClass", "dcVirtual"}}, false, true},
      {"bus, unanchored and case-blind", {{"BusType", "usb"}}, true, false},
      {"bus, anchored", {{"BusType", "^usb$"}}, false, false},
      {"a variable the device lacks", {{"FileName", ".*"}}, false, false},
      {"missing variable, empty expression", {{"EndOffset", ""}}, false, false},
      {"every expression must match", {{"BusType", "USB"}, {"HardwareModel", "Camera"}}, false, false},
      {"all match", {{"BusType", "USB"}, {"HardwareModel", "card"}}, true, false},
  };
  for (const Row& row : rows) {
    OEM::Group group("Icons", "");
    addRule(group, "Rule", row.FExpressions, "Canon");
    addRule(group, "Fallback", {}, "Nikon");
    VXApp::DeviceIcons icons;
    icons.initFromOEM(group);
    ASSERT_EQ(icons.ruleCount(), 2);
    const auto& first = icons.rule(0).image;
    EXPECT_EQ(icons.icon(FEngine.findPhysicalDevice("/dev/sdb")) == first, row.FMatchesUsbDisk) << row.FCase;
    EXPECT_EQ(icons.icon() == first, row.FMatchesNoDevice) << row.FCase;
  }
}

TEST_F(DeviceIconsTest, NoRulesGiveAnEmptyPictureAndABadExpressionStopsTheReading) {
  OEM::Group empty("Icons", "");
  VXApp::DeviceIcons none;
  none.initFromOEM(empty);
  EXPECT_EQ(none.icon()->width(), 0u);
  EXPECT_EQ(none.icon(FEngine.findPhysicalDevice("/dev/sdb"))->width(), 0u);

  OEM::Group root("", "");
  auto* icons = new OEM::Group("Icons", "");
  root.addGroup(icons);
  addRule(*icons, "Good", {{"BusType", "USB"}}, "Canon");
  addRule(*icons, "Bad", {{"BusType", "USB"}, {"HardwareModel", "("}}, "Nikon");
  addRule(*icons, "Later", {}, "Sony");
  VXApp::DeviceIcons read;
  TestKit::LogCapture log;
  try {
    read.initFromOEM(*icons);
    ADD_FAILURE() << "no OEMError";
  } catch (const OEM::OEMError& error) {
    EXPECT_STREQ(error.what(), "Invalid regex");
  }
  EXPECT_EQ(read.ruleCount(), 1);
  const auto messages = log.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Icons/Bad/HardwareModel isn't a valid regex"), std::string::npos) << messages[0];

  // A rule without a picture fails at the lookup.
  OEM::Group noImage("Icons", "");
  noImage.addGroup("Rule");
  VXApp::DeviceIcons missing;
  EXPECT_THROW(missing.initFromOEM(noImage), OEM::OEMError);
  EXPECT_EQ(missing.ruleCount(), 0);

  // An undecodable picture gives an empty one, matched like any other.
  OEM::Group broken("Icons", "");
  auto* rule = new OEM::Group("Rule", "");
  rule->addValue("Image", Utils::StaticVariant(std::string("not a picture")));
  broken.addGroup(rule);
  VXApp::DeviceIcons undecodable;
  undecodable.initFromOEM(broken);
  EXPECT_EQ(undecodable.icon()->width(), 0u);
}

}  // namespace

}  // namespace DeviceIconsTestFile

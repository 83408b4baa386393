#include "VXApp/VXBaseController.h"

#include "Application/ControllerTestKit.h"
#include "Configuration/OEM/Configuration.h"
#include "Engine/Device.h"
#include "Engine/FileTypeFunctions.h"
#include "Engine/Korvex.h"
#include "Foundation/UnicodeConversion.h"
#include "Image/ImageData.h"
#include "Recovery/Support/DeviceKit.h"
#include "TestKit/LogCapture.h"
#include "TestKit/TempDir.h"
#include "VXApp/BrandDefinition.h"
#include "VXApp/ScanResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VXBaseControllerTestFile {

namespace {

using ControllerTestKit::Install;
using Utils::StaticVariant;
using OEMEdit = std::function<void(OEM::Configuration&)>;

void setOEMValue(OEM::Configuration& oem, const std::string& group, const std::string& name,
                 const StaticVariant& value) {
  if (!oem.groupExists(group)) oem.root().addGroup(group);
  oem.group(group)->removeValue(name);
  oem.group(group)->addValue(name, value);
}

// The base controller over a fake machine, headless, as a new user starts it.
class TestController : public VXApp::VXBaseController {
 public:
  TestController(const Install& install, EngineTest::FakeDeviceManager& manager)
      : VXBaseController("", "VX5.OEM", install.facts), FManager(manager) {}
  void categoriesChanged() override { ++FCategoryEvents; }
  void selectedBrandChanged() override { ++FBrandEvents; }
  void selectedDeviceChanged() override { ++FDeviceEvents; }
  std::unique_ptr<VX::Korvex> createEngine() override { return std::make_unique<VX::Korvex>(&FManager); }
  bool scanThreadExists() const override { return FScanning; }
  using VXBaseController::destination;
  using VXBaseController::userSettings;

  EngineTest::FakeDeviceManager& FManager;
  int FCategoryEvents = 0, FBrandEvents = 0, FDeviceEvents = 0;
  bool FScanning = false;
};

struct Fixture {
  explicit Fixture(const OEMEdit& edit = {}, bool initialize = true) {
    install.writeOEM(install.sharedOEM(), edit);
    controller = std::make_unique<TestController>(install, manager);
    if (initialize) controller->initialize();
  }
  std::vector<std::string> enabledTypeNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < controller->fileTypeCount(); ++i)
      if (controller->isFileTypeEnabled(controller->fileType(i))) names.emplace_back(VX::fileTypeName(controller->fileType(i)));
    return names;
  }
  Install install;
  EngineTest::FakeDeviceManager manager;
  std::unique_ptr<TestController> controller;
};

VX::EFileType typeNamed(const std::string& name) {
  for (int t = 0; t < VXApp::VXBaseController::metaInfoTypeCount; ++t)
    if (name == VX::fileTypeName(static_cast<VX::EFileType>(t))) return static_cast<VX::EFileType>(t);
  return FileInf::ftUnknown;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(VXBaseControllerTest, ANewUserLooksForEveryCategoryWithTheShippedBrandsInOrder) {
  Fixture f;
  auto& c = *f.controller;
  EXPECT_TRUE(c.anyCategoryEnabled());
  for (int category = 0; category < 4; ++category) EXPECT_TRUE(c.isCategoryEnabled(category)) << category;
  EXPECT_EQ(static_cast<int>(f.enabledTypeNames().size()), c.fileTypeCount());

  // File types by category number, then by name.
  for (int i = 1; i < c.fileTypeCount(); ++i) {
    const auto a = c.fileType(i - 1), b = c.fileType(i);
    const auto ka = std::to_string(VX::fileTypeCategory(a)) + " " + VX::fileTypeName(a);
    const auto kb = std::to_string(VX::fileTypeCategory(b)) + " " + VX::fileTypeName(b);
    EXPECT_LT(ka, kb);
  }
  EXPECT_THROW(c.fileType(c.fileTypeCount()), std::out_of_range);

  ASSERT_EQ(c.brandCount(), 8);
  EXPECT_EQ(c.brand(0)->brandName(), "All");
  EXPECT_EQ(c.brand(1)->brandName(), "Canon");
  EXPECT_EQ(c.brand(7)->brandName(), "Fujifilm");
  // A first start searches for every type, so Next needs no choice of camera.
  EXPECT_EQ(c.selectedBrandName(), "All");
  EXPECT_THROW(c.brand(c.brandCount()), std::out_of_range);
  EXPECT_GT(c.brandImage("Nikon")->width(), 0u);
  EXPECT_EQ(c.brandImage("Leica")->width(), 0u);
  EXPECT_GT(c.virtualDeviceIcon()->width(), 0u);
  EXPECT_EQ(c.engine()->getCacheMemoryLimit(), 48u << 20);  // the shipped "Settings/IOCacheMB"
  // The scan result takes its picture sizes from the OEM file.
  ASSERT_NE(c.scanResult(), nullptr);
  EXPECT_EQ(c.scanResult()->thumbnailWidth(), 128u);
  EXPECT_EQ(c.scanResult()->thumbnailHeight(), 128u);
  EXPECT_EQ(c.scanResult()->count(), 0u);

  // Image types list the top-level elements, then the Image group's.
  const auto& jpeg = c.metaInfoElements(FileInf::ftExifJPEG);
  ASSERT_FALSE(jpeg.empty());
  EXPECT_TRUE(std::find(jpeg.begin(), jpeg.end(), FileInf::FileInformation::elementFromName("Width")) != jpeg.end());
  EXPECT_TRUE(c.metaInfoElements(static_cast<VX::EFileType>(FileInf::fileTypeCount)).empty());
}

// A chosen language is stored for the next start; an unknown one is not.
// The shipped OEM file suggests reassembly: a new user's search rebuilds
// fragmented photos and movies; an OEM that does not leaves it off.
TEST(VXBaseControllerTest, ReassemblyStartsOnWhenTheOEMSuggestsIt) {
  for (const bool suggest : {true, false}) {
    Fixture f([&](OEM::Configuration& oem) {
      if (!suggest) ControllerTestKit::setOEMBool(oem, "Settings/SuggestDefragScan", false);
    });
    EXPECT_EQ(f.controller->isFragmentedEnabled(), suggest);
  }
}

TEST(VXBaseControllerTest, AChosenLanguageLastsAndAnUnknownOneIsNotStored) {
  Install install;
  install.writeOEM(install.sharedOEM(), {});
  ControllerTestKit::copyTranslationFixtures(install.share + "/lng");
  EngineTest::FakeDeviceManager manager;
  {
    TestController c(install, manager);
    c.initialize();
    EXPECT_EQ(c.translations().currentLanguage(), "en");
    c.setLanguage("de");
    EXPECT_EQ(c.translations().currentLanguage(), "de");
    TestKit::LogCapture quiet;
    c.setLanguage("xx");  // not stored: the next start keeps "de"
  }
  TestController again(install, manager);
  again.initialize();
  EXPECT_EQ(again.translations().currentLanguage(), "de");
}

TEST(VXBaseControllerTest, CategoriesAreBitsOfOneSettingAndAUserZeroHolds) {
  Fixture f;
  auto& c = *f.controller;
  c.setUserSetting("EnabledDataTypeCategories", 1);
  c.setCategoryEnabled(2, true);
  EXPECT_EQ(c.userSettings().integer("EnabledDataTypeCategories"), 5);
  c.setCategoryEnabled(0, false);
  EXPECT_EQ(c.userSettings().integer("EnabledDataTypeCategories"), 4);
  EXPECT_EQ(c.FCategoryEvents, 2);
  c.setCategoryEnabled(2, false);
  EXPECT_FALSE(c.anyCategoryEnabled()) << "a value the user set, 0 included, holds over the OEM default";
  c.applyFileTypeSelection();
  EXPECT_TRUE(f.enabledTypeNames().empty());

  c.setCategoryEnabled(1, true);  // video only
  c.applyFileTypeSelection();
  for (const auto& name : f.enabledTypeNames())
    EXPECT_EQ(VXApp::dataTypeCategoryOf(VX::fileTypeCategory(typeNamed(name))), 1)
        << name;

  struct Row {
    int FCategory;
    const char* FName;
  };
  for (const Row& row : {Row{0, "Image"}, Row{3, "Other"}, Row{4, "None"}, Row{-1, "None"}})
    EXPECT_EQ(VXApp::dataTypeCategoryName(row.FCategory), row.FName);
  EXPECT_EQ(VXApp::dataTypeCategoryFromName("Audio"), 2);
  EXPECT_EQ(VXApp::dataTypeCategoryFromName("audio"), -1);
  EXPECT_EQ(VXApp::dataTypeCategoryOf(FileInf::fcArchive), 3);
}

TEST(VXBaseControllerTest, TheBrandAndTheExclusionsDecideTheEnabledTypes) {
  Fixture f([](OEM::Configuration& oem) {
    setOEMValue(oem, "Settings", "ExcludedFileTypes", StaticVariant("NEF, ExifJPEG;Bogus"));
  }, false);
  auto& c = *f.controller;
  TestKit::LogCapture log;  // after the controller has set up its own log sinks
  c.initialize();
  const auto messages = log.messages();
  auto logged = [&](const std::string& text) {
    return std::any_of(messages.begin(), messages.end(), [&](const std::string& m) { return m.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(logged("Filetype  in exclusion list, but filetype doesn't exist"));
  EXPECT_TRUE(logged("Filetype Bogus in exclusion list, but filetype doesn't exist"));
  EXPECT_FALSE(contains(f.enabledTypeNames(), "ExifJPEG"));
  EXPECT_FALSE(contains(f.enabledTypeNames(), "NEF"));

  c.setSelectedBrand("Nikon");
  EXPECT_EQ(c.FBrandEvents, 1);
  EXPECT_EQ(c.selectedBrandName(), "Nikon");
  c.applyFileTypeSelection();
  EXPECT_EQ(f.enabledTypeNames(), (std::vector<std::string>{"HEIC", "JFIFJPEG", "NRW", "AVI", "MOV", "MP4"}))
      << "NEF and ExifJPEG stay excluded";
  c.setFileTypeEnabled(typeNamed("NEF"), true);
  EXPECT_FALSE(c.isFileTypeEnabled(typeNamed("NEF")));

  c.setSelectedBrand("Leica");
  EXPECT_EQ(c.selectedBrandName(), "");
  EXPECT_EQ(c.FBrandEvents, 2);
  // A stored brand the OEM file no longer has is cleared on reading.
  c.setUserSetting("SelectedBrand", std::string("Minolta"));
  EXPECT_EQ(c.selectedBrandName(), "");
  EXPECT_EQ(c.stringUserSetting("SelectedBrand"), "");
}

// The settings file keeps what names the same thing after a restart: a
// device by its device file, and only a destination that can take files.
TEST(VXBaseControllerTest, TheSettingsKeepADeviceByItsFileAndOnlyAUsableFolder) {
  Fixture f;
  auto& c = *f.controller;
  VXAppTest::addDisk(f.manager, {.FIdentifier = "IOService:/vda", .FVolumes = {"IOService:/vda/vda1"}, .FNode = "/dev/vda"});
  VXAppTest::addVolume(f.manager, {.FIdentifier = "IOService:/vda/vda1", .FDisks = {"IOService:/vda"}, .FNode = "/dev/vda1"});
  c.updateDeviceList();
  struct Row {
    const char* FChosen;
    const char* FStored;
  };
  for (const Row row : {Row{"IOService:/vda", "/dev/vda"}, Row{"IOService:/vda/vda1", "/dev/vda1"}}) {
    c.setSelectedDevice(row.FChosen);
    EXPECT_EQ(c.stringUserSetting("SelectedDevice"), row.FStored);
    EXPECT_EQ(c.selectedDeviceID(), row.FChosen);
    ASSERT_NE(c.selectedDevice(), nullptr);
    EXPECT_STREQ(c.selectedDevice()->identifier(), row.FChosen);
  }
  // What older versions stored is still read; an image file stays its path.
  c.setUserSetting("SelectedDevice", std::string("IOService:/vda"));
  ASSERT_NE(c.selectedDevice(), nullptr);
  EXPECT_STREQ(c.selectedDevice()->identifier(), "IOService:/vda");
  c.setSelectedDevice("/home/ann/card.img");
  EXPECT_EQ(c.stringUserSetting("SelectedDevice"), "/home/ann/card.img");
  EXPECT_EQ(c.selectedDeviceID(), "/home/ann/card.img");

  TestKit::TempDir disk;
  const std::string usable = disk.path() + "/Recovered";
  c.setSaveDirectory(usable);
  EXPECT_EQ(c.stringUserSetting("SaveDir"), usable);
  for (const int refusal : {EROFS, EACCES}) {
    VXApp::DestinationProbe probe = VXApp::systemDestinationProbe();
    probe.writable = [refusal](const std::string&) { return refusal; };
    c.setDestinationProbe(probe);
    const std::string refused = disk.path() + "/ReadOnly";
    c.setSaveDirectory(refused);
    EXPECT_EQ(c.saveDirectory(), refused) << "the user's choice for this run";
    EXPECT_EQ(c.stringUserSetting("SaveDir"), usable) << "never kept for the next start";
  }
  c.setDestinationProbe(VXApp::systemDestinationProbe());
  disk.writeFile("file", std::vector<std::uint8_t>{1});
  c.setSaveDirectory(disk.path() + "/file/below");  // a file stands in the way: no folder can be made
  EXPECT_EQ(c.stringUserSetting("SaveDir"), usable);
}

TEST(VXBaseControllerTest, TheDestinationTakesTheCustomerNameAndCategoryFolders) {
  Fixture f;
  auto& c = *f.controller;
  const std::string standard = c.destination().defaultSaveDirectory();
  EXPECT_EQ(standard.rfind(f.install.home + "/", 0), 0u) << standard;
  c.setSaveDirectory("/mnt/rescue");
  EXPECT_EQ(c.saveDirectory(), "/mnt/rescue");
  c.setSaveDirectory(standard);
  EXPECT_EQ(c.stringUserSetting("SaveDir"), "");
  EXPECT_EQ(c.saveDirectory(), standard);

  c.destination().setSessionFolder("Recovered 2026-12-14");
  EXPECT_EQ(c.targetDirectory(-1), standard + "/Recovered 2026-12-14");
  EXPECT_EQ(c.targetDirectory(1), standard + "/Recovered 2026-12-14/Video");

  c.setCustomerName(L"Smith");
  c.setSaveDirectory("/mnt/rescue");
  EXPECT_EQ(c.saveDirectory(), standard + "\\Smith");
  EXPECT_EQ(c.targetDirectory(-1), standard + "/Smith/Recovered 2026-12-14");
  for (const wchar_t* bad : {L"..", L".", L"a/../../b", L"x\\y"}) {
    c.setCustomerName(bad);
    EXPECT_EQ(c.saveDirectory(), standard) << Utils::wideToUtf8(bad);
  }
}

TEST(VXBaseControllerTest, MetaInformationFollowsTheNumberPrefixesAndFalseRemovesNothing) {
  Fixture f([](OEM::Configuration& oem) {
    OEM::Group* meta = oem.group("Settings/MetaInfo");
    while (meta->valueCount() > 0) meta->removeValue(meta->value(0)->name());
    meta->addValue("2 Height", StaticVariant(true));
    meta->addValue("10 Width", StaticVariant(true));
    meta->addValue("FileSize", StaticVariant(std::int32_t{1}));  // not a bool: ignored
    meta->addValue("1 NoSuchElement", StaticVariant(true));
    meta->group("Image")->addGroup("ExifJPEG");
    meta->group("Image/ExifJPEG")->addValue("10 Width", StaticVariant(false));
  });
  auto& c = *f.controller;
  const auto& elements = c.metaInfoElements(FileInf::ftExifJPEG);
  ASSERT_GE(elements.size(), 2u);
  EXPECT_EQ(elements[0], FileInf::FileInformation::elementFromName("Width"));
  EXPECT_EQ(elements[1], FileInf::FileInformation::elementFromName("Height"));
  EXPECT_EQ(std::count(elements.begin(), elements.end(), FileInf::FileInformation::elementFromName("FileSize")), 0);

  std::list<std::pair<std::string, const OEM::Value*>> sorted;
  VXApp::VXBaseController::sortedGroupValues(c.oem().group("Settings/MetaInfo"), sorted);
  std::vector<std::string> names;
  for (const auto& entry : sorted) names.push_back(entry.first);
  EXPECT_EQ(names, (std::vector<std::string>{"NoSuchElement", "Width", "Height"}));
}

TEST(VXBaseControllerTest, TheSelectedDeviceIsStoredAndFoundEvenWhenHidden) {
  Fixture f;
  auto& c = *f.controller;
  VXAppTest::addDisk(f.manager, {.FIdentifier = "/dev/sdb", .FVolumes = {"/dev/sdb1"}});
  VXAppTest::addVolume(f.manager, {.FIdentifier = "/dev/sdb1", .FMountPoints = {"/media/card"}, .FDisks = {"/dev/sdb"}});
  VXAppTest::addDisk(f.manager, {.FIdentifier = "/dev/sdx", .FType = Devices::pdtUnknown, .FModel = "Mystery"});
  c.updateDeviceList();
  EXPECT_EQ(c.deviceCount(), 2);
  EXPECT_EQ(c.allDeviceCount(), 3);
  ASSERT_NE(c.findDevice("/dev/sdx"), nullptr);

  c.setSelectedDevice("/dev/sdx");
  c.setSelectedDevice("/dev/sdx");
  EXPECT_EQ(c.FDeviceEvents, 1);
  EXPECT_EQ(c.selectedDevice(), c.findDevice("/dev/sdx"));
  c.FScanning = true;
  c.setSelectedDevice("/dev/sdb");
  EXPECT_EQ(c.selectedDeviceID(), "/dev/sdx");
  c.FScanning = false;

  c.setShowAllDevices(true);
  c.updateDeviceList();
  EXPECT_EQ(c.deviceCount(), 3);

  VX::Device* image = c.addImageFileDevice("/images/card.img");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->deviceClass(), VX::dcVirtual);
  EXPECT_EQ(c.deviceIcon(image), c.virtualDeviceIcon());
  // Registered already: the engine refuses it and the listed one is found.
  image = c.addImageFileDevice("/images/card.img");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image, c.findDevice("/images/card.img"));
}

// Half a mebibyte is the least the engine takes: a smaller size gives the
// setting's one default, 128 MiB, as a missing one does.
TEST(VXBaseControllerTest, ACacheSizeTheEngineRefusesGivesTheDefault) {
  for (const std::int32_t mib : {0, -5}) {
    Fixture f([mib](OEM::Configuration& oem) { setOEMValue(oem, "Settings", "IOCacheMB", StaticVariant(mib)); });
    EXPECT_EQ(f.controller->engine()->getCacheMemoryLimit(), 128u << 20) << mib << " MiB";
  }
  Fixture f([](OEM::Configuration& oem) { setOEMValue(oem, "Settings", "IOCacheMB", StaticVariant(std::int32_t{1})); });
  EXPECT_EQ(f.controller->engine()->getCacheMemoryLimit(), 1u << 20);
}

// The shipped file asks for one scan thread per processor (0); a negative
// count counts as that too.
TEST(VXBaseControllerTest, TheOEMFileSetsTheScanThreads) {
  const struct {
    std::int32_t setting;
    std::uint32_t threads;
  } cases[] = {{0, 0}, {3, 3}, {-2, 0}};
  for (const auto& c : cases) {
    Fixture f([&c](OEM::Configuration& oem) { setOEMValue(oem, "Settings", "ScanThreads", StaticVariant(c.setting)); });
    EXPECT_EQ(f.controller->engine()->scanThreads(), c.threads) << c.setting;
  }
}

TEST(VXBaseControllerTest, WithoutASettingsFileTheChoicesLastForThisRun) {
  Fixture f([](OEM::Configuration& oem) {
    // A settings file that cannot be made: no settings tree this run.
    setOEMValue(oem, "Settings", "ConfigFile", StaticVariant("/dev/null/vx5/settings.xml"));
    setOEMValue(oem, "Settings", "IOCacheMB", StaticVariant(std::int32_t{4096}));
  });
  auto& c = *f.controller;
  EXPECT_FALSE(c.hasConfiguration());
  EXPECT_TRUE(c.isCategoryEnabled(3)) << "the OEM default still holds";
  c.setCategoryEnabled(3, false);
  EXPECT_FALSE(c.isCategoryEnabled(3));
  c.setSelectedBrand("Canon");
  EXPECT_EQ(c.selectedBrandName(), "Canon");
  // 4096 MiB does not fit 32 bits: the largest limit instead of none.
  EXPECT_EQ(c.engine()->getCacheMemoryLimit(), 0xFFFFFFFFu);
}

}  // namespace

}  // namespace VXBaseControllerTestFile

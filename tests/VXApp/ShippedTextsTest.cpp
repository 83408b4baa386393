// The shipped English texts against what the wizard's windows and pages ask
// for: every key they read exists, and expanding each with the variables its
// window gives it leaves no placeholder of a missing string or variable and
// no Lua error.

#include "Configuration/OEM/Group.h"
#include "Engine/Device.h"
#include "Engine/Korvex.h"
#include "FileInfo/FileInformation.h"
#include "Foundation/ErrorCodes.h"
#include "Recovery/Support/DeviceKit.h"
#include "Recovery/Support/ShippedOEM.h"
#include "Translation/TranslationManager.h"
#include "Translation/VariableSet.h"
#include "Recovery/DeviceVariables.h"
#include "Recovery/FoundFileOrigin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "VX5BuildPaths.h"

namespace ShippedTextsTestFile {

namespace {

using namespace VXAppTest;
using Translation::VariableSet;

class ShippedTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FManager.startup(std::string(VX5_LNG_DIR), false)) << "missing " << VX5_LNG_DIR;
    ASSERT_TRUE(FManager.setLanguage("en"));
    FManager.globalVariables().add("ShortAppVersion", "0.1");
    FManager.globalVariables().add("LongAppVersion", "0.0.1.0");
    FManager.globalVariables().add("AppVersion", "0.1.0");
    // The wizard controller sets it at start, to the resource folder's address.
    FManager.globalVariables().add("ResourceURL", "file:///usr/share/vx5");
    ASSERT_TRUE(loadShippedOEM(FOEM));
  }

  // The key exists, and its text, expanded with the variables, is complete.
  void expectComplete(const std::string& key, const VariableSet& vars, const std::string& context = "") {
    SCOPED_TRACE(key + " " + context);
    ASSERT_TRUE(FManager.hasString(key));
    const std::string text = FManager.expand(key, vars);
    for (const char* fault : {"[UDS:", "[UDV:", "[string", "attempt to", "RECURSION", "recursive lua"})
      EXPECT_EQ(text.find(fault), std::string::npos) << '"' << text << '"';
  }

  int oemInteger(const std::string& path) const { return FOEM(path)->value().getInteger(); }

  Translation::TranslationManager FManager{nullptr};
  OEM::Configuration FOEM;
};

// Texts read with no variables: titles, labels, captions and questions of
// every window and page, and the texts the lower layers ask for.
TEST_F(ShippedTextsTest, TextsWithoutVariablesAreComplete) {
  std::vector<std::string> keys = {
      "FatalError.Caption", "Generic.SaveDirectory", "MessageBox.Yes", "MessageBox.No", "MessageBox.Ok",
      "MessageBox.Cancel", "Scan.MessageConfirmCancel", "Scan.CaptionConfirmCancel", "Scan.MessagePausedOutOfSpace",
      "Scan.CaptionPausedOutOfSpace", "Scan.MessagePausedAccess", "Scan.CaptionPausedAccess",
      // Main window
      "WindowMain.Title", "WindowMain.LabelAppName", "WindowMain.LabelOptions", "WindowMain.LabelJQZ",
      "WindowMain.LabelAbout", "WindowMain.LabelHelp", "WindowMain.LabelPrevious", "WindowMain.LabelNext",
      "WindowMain.LabelFinish", "WindowMain.HelpURL",
      // Pages
      "PageWelcome.Title", "PageWelcome.SubTitle", "PageWelcome.DescriptionText", "PageWelcome.StartText",
      "PageWelcome.CustomerName", "PageTypeBrand.LabelSelectFileTypes", "PageTypeBrand.LabelImage",
      "PageTypeBrand.LabelVideo", "PageTypeBrand.LabelMusic", "PageTypeBrand.LabelOther",
      "PageTypeBrand.LabelSelectBrand", "PageTypeBrand.LabelFragmentedEnabled",
      "PageTypeBrand.FragmentedWarningMessage", "PageTypeBrand.FragmentedWarningTitle",
      "PageDevice.LabelDeviceListHeader", "PageDevice.LabelDeviceListFooter", "PageDevice.LabelOpenFile",
      "PageDevice.LabelSaveFile", "PageDevice.LabelShowAllDevices", "PageDevice.OpenFileDialogTitle",
      "PageDevice.SaveFileDialogTitle", "PageDevice.ImageFiles", "PageReview.LabelCategoryPrefix",
      "PageReview.LabelDevicePrefix", "PageReview.LabelBrandPrefix", "PageReview.LabelDestinationPrefix",
      "PageReview.LabelButtonDestination", "PageReview.CategoryImage", "PageReview.CategoryVideo",
      "PageReview.CategoryMusic", "PageReview.CategoryOther", "PageReview.DestinationDialogTitle",
      "PageScan.DiscardResultsMessage", "PageScan.DiscardResultsTitle", "PageScan.LabelProgressPrefix",
      "PageScan.LabelStatusPrefix", "PageScan.LabelDestinationPrefix", "PageSave.FileListColumnFileName",
      "PageSave.FileListColumnStatus", "PageSave.FileListColumnOrigin", "PageSave.FileListColumnSize",
      "PageSave.FileListColumnProperties", "PageSave.FileListColumnDevice", "PageSave.FileListStatusOK", "PageSave.MessageOutOfSpace",
      "PageSave.CaptionOutOfSpace", "PageSave.MessageWriteError", "PageSave.CaptionWriteError",
      "PageSave.MessageConfirmCancel", "PageSave.CaptionConfirmCancel", "PageCompleted.LabelOpen",
      "PageCompleted.LabelRestart", "PageCompleted.LabelBurn", "PageCompleted.Outcome.Nothing", "PageSave.LabelSaveStatusWaiting",
      "PageCompleted.SuggestDefragText", "PageCompleted.SuggestDefragTitle",
      // Dialogs
      "DialogSave.LabelCancel", "DialogSave.Title", "DialogSave.SaveCompletedTitle", "DialogSave.SaveFailedTitle",
      "WindowOptions.LabelLanguage", "WindowOptions.LabelFileSystems", "WindowOptions.LabelDebugLog", "WindowOptions.LabelDebugLogFile",
      "WindowOptions.ButtonDebugLogFile", "WindowOptions.ButtonOK", "WindowOptions.ButtonCancel",
      "WindowOptions.Title", "WindowOptions.DebugLogBrowseMessage", "WindowAbout.Title", "WindowAbout.AboutHeader",
      "WindowAbout.AboutTitle", "WindowAbout.AboutBuild", "WindowAbout.AboutCompany", "WindowAbout.AboutAddress",
      "WindowAbout.AboutWeb", "WindowAbout.AboutEmail", "WindowAbout.Close", "WindowAbout.ClickWebURL",
      "WindowAbout.ClickEMailURL", "WindowBurn.Header", "WindowBurn.Title", "WindowBurn.ButtonStart",
      "WindowBurn.ButtonCancel", "WindowBurn.MessageCompletedTitle", "WindowBurn.MessageFailedTitle",
      "WindowBurn.MediaTooSmallTitle"};
  for (const char* page : {"Welcome", "TypeBrand", "Device", "Review", "Scan", "Save", "Completed"}) {
    keys.push_back(std::string("Page") + page + ".PageName");
    keys.push_back(std::string("Page") + page + ".PageDescription");
  }
  for (const char* category : {"Image", "Video", "Audio", "Other"})
    keys.push_back(std::string("Generic.CategorySaveDirectory") + category);
  for (int code = 0; code < ErrorCodes::resultCount; ++code)
    keys.push_back(std::string("ResultCode.") + ErrorCodes::resultAsString(static_cast<ErrorCodes::EResult>(code)));
  // The brand list's lines, as many as the shipped list shows per brand.
  const OEM::Group* brands = FOEM.group("Settings/Brands");
  ASSERT_GT(brands->valueCount(), 0);
  for (int b = 0; b < brands->valueCount(); ++b) {
    const std::string& name = brands->value(b)->name();
    for (int line = 1; line <= oemInteger("UI/Config/BrandList/LineCount"); ++line)
      keys.push_back("PageTypeBrand.Brands." + name.substr(name.find(' ') + 1) + "Line" + std::to_string(line));
  }
  const VariableSet none;
  for (const std::string& key : keys) expectComplete(key, none);
  // The step label is the one main-window text with a variable.
  VariableSet step;
  step.add("PageIndex", 3);
  expectComplete("WindowMain.LabelStep", step);
}

// The device lines of the device list, the review page and the save-image
// dialog, with the variables of real disks, volumes and image files.
TEST_F(ShippedTextsTest, DeviceTextsAreCompleteForEveryKindOfDevice) {
  EngineTest::FakeDeviceManager devices;
  addDisk(devices, {.FIdentifier = "/dev/sdb", .FBus = Devices::btUSB, .FVolumes = {"/dev/sdb1"}});
  addVolume(devices, {.FIdentifier = "/dev/sdb1", .FMountPoints = {"/media/card"}, .FDisks = {"/dev/sdb"}});
  addDisk(devices, {.FIdentifier = "/dev/sr0", .FType = Devices::pdtCDDVD, .FBus = Devices::btSATA, .FReady = false,
                    .FVendor = "", .FModel = ""});
  addImage(devices, "/images/card.img");
  VX::Korvex engine{&devices};
  EXPECT_EQ(engine.refreshDevices(), ErrorCodes::resOK);
  struct Row {
    const VX::Device* FDevice;
    const char* FLine;
    const char* FReview;
  };
  const Row rows[] = {
      {engine.findPhysicalDevice("/dev/sdb"), "PhysicalDeviceLine", "PageReview.LabelPhysicalDevice"},
      {engine.findPhysicalDevice("/dev/sr0"), "PhysicalDeviceLine", "PageReview.LabelPhysicalDevice"},
      {engine.findLogicalDevice("/dev/sdb1"), "LogicalDeviceLine", "PageReview.LabelLogicalDevice"},
      {engine.findVirtualDevice("/images/card.img"), "VirtualDeviceLine", "PageReview.LabelVirtualDevice"},
  };
  for (const Row& row : rows) {
    ASSERT_NE(row.FDevice, nullptr) << row.FLine;
    VariableSet vars;
    VXApp::fillInDeviceVars(*row.FDevice, vars);
    for (int line = 1; line <= oemInteger("UI/Config/DeviceList/LineCount"); ++line)
      expectComplete("PageDevice." + std::string(row.FLine) + std::to_string(line), vars, row.FDevice->identifier());
    expectComplete(row.FReview, vars, row.FDevice->identifier());
    expectComplete("DialogSave.LabelHeader", vars);
    expectComplete("DialogSave.SaveCompletedMessage", vars);
    VariableSet failed = vars;
    failed.add("Error", ErrorCodes::resIOError);
    expectComplete("DialogSave.SaveFailedMessage", failed);
    VariableSet refused = vars;
    refused.add("Filename", "/media/card/backup.img");
    expectComplete("PageDevice.FileOnSourceDeviceMessage", refused);
    expectComplete("PageDevice.FileOnSourceDeviceTitle", refused);
  }
  // A sized disk reads as a size, not as a block count; a drive that names
  // neither vendor nor model still gets a name.
  VariableSet disk;
  VXApp::fillInDeviceVars(*rows[0].FDevice, disk);
  EXPECT_EQ(FManager.expand("PageDevice.PhysicalDeviceLine2", disk), "4.0 KB memory card, USB");
  VariableSet unnamed;
  VXApp::fillInDeviceVars(*rows[1].FDevice, unnamed);
  EXPECT_EQ(FManager.expand("PageDevice.PhysicalDeviceLine1", unnamed), "Disk without a name (/dev/sr0)");
}

// A disk or volume that only root may open is marked as such in the device
// list, and a scan or disk image that fails for want of rights says so.
TEST_F(ShippedTextsTest, DevicesThatNeedAdministratorRightsSaySo) {
  EngineTest::FakeDeviceManager devices;
  addDisk(devices, {.FIdentifier = "/dev/sdb", .FVolumes = {"/dev/sdb1"}, .FReadAccess = false});
  // The volume layer calls a node it cannot open not ready, too.
  addVolume(devices, {.FIdentifier = "/dev/sdb1", .FDisks = {"/dev/sdb"}, .FReady = false, .FReadAccess = false});
  addDisk(devices, {.FIdentifier = "/dev/sdc", .FReady = false});
  addImage(devices, "/images/card.img");
  VX::Korvex engine{&devices};
  EXPECT_EQ(engine.refreshDevices(), ErrorCodes::resOK);
  const struct {
    const VX::Device* FDevice;
    const char* FLine;
    const char* FExpected;
    bool FNeedsRights;
  } rows[] = {
      {engine.findPhysicalDevice("/dev/sdb"), "PhysicalDeviceLine2", "4.0 KB memory card, USB (needs administrator rights)", true},
      {engine.findLogicalDevice("/dev/sdb1"), "LogicalDeviceLine2", "4.0 KB volume on a memory card (needs administrator rights)", true},
      {engine.findPhysicalDevice("/dev/sdc"), "PhysicalDeviceLine2", "4.0 KB memory card, USB (not ready: no medium?)", false},
      {engine.findVirtualDevice("/images/card.img"), "VirtualDeviceLine2", "Disk image file, 3.0 KB", false},
  };
  for (const auto& row : rows) {
    ASSERT_NE(row.FDevice, nullptr) << row.FLine;
    SCOPED_TRACE(row.FDevice->identifier());
    VariableSet vars;
    VXApp::fillInDeviceVars(*row.FDevice, vars);
    EXPECT_EQ(FManager.expand("PageDevice." + std::string(row.FLine), vars), row.FExpected);
    EXPECT_EQ(VXApp::needsAdministratorRights(*row.FDevice), row.FNeedsRights);
  }
  VariableSet question;
  VXApp::fillInDeviceVars(*rows[0].FDevice, question);
  expectComplete("PageDevice.NeedsRightsMessage", question);
  expectComplete("PageDevice.NeedsRightsTitle", question);

  VariableSet scan;
  scan.add("Progress", 100);
  scan.add("FileCount", 0);
  scan.add("DeviceName", "/dev/sdb");
  scan.add("ErrorCode", ErrorCodes::resAccessDenied);
  EXPECT_NE(FManager.expand("PageScan.ProgressScanFailed", scan).find("this device needs administrator rights"),
            std::string::npos);
  VariableSet backup;
  backup.add("Error", ErrorCodes::resAccessDenied);
  const std::string backupFailed = FManager.expand("DialogSave.SaveFailedMessage", backup);
  EXPECT_NE(backupFailed.find("this device needs administrator rights"), std::string::npos);
  // The copy is started from the device list: the text never sends the user there.
  EXPECT_EQ(backupFailed.find("Go back"), std::string::npos) << backupFailed;
  EXPECT_NE(backupFailed.find("press Next"), std::string::npos) << backupFailed;
  VariableSet readError;
  readError.add("Error", ErrorCodes::resIOError);
  EXPECT_EQ(FManager.expand("DialogSave.SaveFailedMessage", readError).find("administrator"), std::string::npos);
}

// The last word on a scan gives the percent it reached; one that read
// nothing says which device it could not read and why.
TEST_F(ShippedTextsTest, AnEndedScanSaysHowFarItGot) {
  struct Row {
    const char* FState;
    int FProgress;
    int FFiles;
    ErrorCodes::EResult FCode;
    const char* FExpected;
  };
  const Row rows[] = {
      {"ScanCanceled", 0, 0, ErrorCodes::resCancelled, "Search stopped at 0 %: 0 files found."},
      {"ScanCanceled", 43, 7, ErrorCodes::resCancelled, "Search stopped at 43 %: 7 files found."},
      {"ScanFailed", 43, 1, ErrorCodes::resIOError,
       "The search ended at 43 % with 1 file found: The device could not be read or written."},
      {"ScanFailed", 0, 0, ErrorCodes::resAccessDenied,
       "Could not read /dev/sdb: this device needs administrator rights. Go back to the device list to start VX5 "
       "again with administrator rights."},
      {"ScanFailed", 0, 0, ErrorCodes::resNotReady, "Could not read /dev/sdb: The device is not ready."},
      // The device was read: the work disk failed, and the text says so.
      {"ScanWriteFailed", 0, 0, ErrorCodes::resOutOfSpace,
       "The search stopped at 0 % with 0 files found: the found files could not be written to the disk for working "
       "files. There is not enough free space."},
      {"ScanCompletedBounded", 100, 30, ErrorCodes::resOK,
       "Search complete: 30 files found. Some found files were left out: they would have written more than the "
       "searched device holds."},
      {"ScanWriteFailed", 61, 1, ErrorCodes::resReadOnly,
       "The search stopped at 61 % with 1 file found: the found files could not be written to the disk for working "
       "files. The device or folder is read-only."},
  };
  for (const Row& row : rows) {
    VariableSet vars;
    vars.add("Progress", row.FProgress);
    vars.add("FileCount", row.FFiles);
    vars.add("ErrorCode", row.FCode);
    vars.add("DeviceName", "/dev/sdb");
    EXPECT_EQ(FManager.expand(std::string("PageScan.Progress") + row.FState, vars), row.FExpected);
  }
}

// A lost-folder search that stopped at its limits is said after the count,
// whether or not the bound on what a scan writes left files out; a search
// that did not stop says nothing.
TEST_F(ShippedTextsTest, ACompletedScanSaysWhenTheLostFolderSearchStopped) {
  struct Row {
    const char* FState;
    std::uint64_t FLostFolders;
    const char* FExpected;
  };
  const Row rows[] = {
      {"ScanCompleted", 0, "Search complete: 30 files found."},
      {"ScanCompleted", 529,
       "Search complete: 30 files found. The search for lost folders stopped after 529 folders: the files of folders "
       "past them are found by their content only."},
      {"ScanCompletedBounded", 3226,
       "Search complete: 30 files found. Some found files were left out: they would have written more than the "
       "searched device holds. The search for lost folders stopped after 3226 folders: the files of folders past "
       "them are found by their content only."},
  };
  for (const Row& row : rows) {
    VariableSet vars;
    vars.add("Progress", 100);
    vars.add("FileCount", 30);
    vars.add("ErrorCode", ErrorCodes::resOK);
    vars.add("ErrorBlockCount", static_cast<std::uint64_t>(0));
    vars.add("LostFolders", row.FLostFolders);
    EXPECT_EQ(FManager.expand(std::string("PageScan.Progress") + row.FState, vars), row.FExpected) << row.FState;
  }
}

// The scan page's progress text in each state, the scan page's header, and
// the save page's status, list and progress texts.
TEST_F(ShippedTextsTest, ScanAndSaveTextsAreCompleteInEveryState) {
  for (const char* state : {"ScanInactive", "ScanCompleted", "ScanCompletedBounded", "ScanCanceled", "ScanFailed",
                            "ScanWriteFailed", "ScanActive",
                            "ScanPausedAccess", "ScanPausedSpace", "ScanPaused"})
    for (const auto& [code, blocks] : {std::pair{ErrorCodes::resOK, 0ull}, std::pair{ErrorCodes::resIOError, 12ull}}) {
      VariableSet vars;
      vars.add("Progress", 42);
      vars.add("ErrorCode", code);
      vars.add("BPSCurrent", 12345678u);
      vars.add("BPSOverall", 2345678u);
      vars.add("FileCount", 17);
      vars.add("ErrorBlockCount", static_cast<std::uint64_t>(blocks));
      vars.add("DeviceName", "/dev/sdb");
      expectComplete(std::string("PageScan.Progress") + state, vars, std::to_string(blocks));
    }
  VariableSet header;
  header.add("Filename", "IMG_0001.JPG");
  expectComplete("PageScan.MetaInfoHeader", header);

  for (const char* phase : {"Active", "Completed", "Failed"})
    for (const char* errors : {"NoErrors", "SomeErrors"}) {
      VariableSet vars;
      vars.add("FullFileName", "/home/ann/Recovered Files/Pictures/IMG_0001.JPG");
      vars.add("FileName", "IMG_0001.JPG");
      vars.add("FileCount", 20u);
      vars.add("FilesSaved", 12u);
      vars.add("FilesFailed", 1u);
      vars.add("Progress", 65);
      vars.add("ErrorCode", ErrorCodes::resCancelled);
      expectComplete(std::string("PageSave.LabelSaveStatus") + phase + errors, vars);
    }
  VariableSet progress;
  progress.add("Progress", 65);
  expectComplete("PageSave.LabelProgress", progress);
  VariableSet failure;
  failure.add("Error", ErrorCodes::resAccessDenied);
  expectComplete("PageSave.FileStatusError", failure);
}

// Where a found file came from, in each state: the strip's marks, the
// information panel's rows and the Save list's cell.
TEST_F(ShippedTextsTest, FoundFileTextsAreCompleteInEveryState) {
  VariableSet volume;
  volume.add("VolumeIndex", 2u);
  expectComplete("FoundFile.UnnamedVolume", volume);
  EXPECT_EQ(FManager.expand("FoundFile.UnnamedVolume", volume), "Volume 2");
  for (VX::ERecoveredState state : {VX::rsLive, VX::rsDeleted, VX::rsOverwritten, VX::rsCarved, VX::rsRebuilt}) {
    VXApp::FoundFileOrigin origin;
    origin.state = state;
    if (VXApp::isNamedState(state)) {
      origin.name = "IMG_0001.JPG";
      origin.path = "DCIM/100CANON/";
    }
    VariableSet vars;
    VXApp::addOriginVariables(origin, "CANON", vars);
    const std::string name = VXApp::recoveredStateName(state);
    if (!VXApp::badgeKey(state).empty()) expectComplete(VXApp::badgeKey(state), vars, name);
    for (const std::string& row : VXApp::originRowKeys(state)) {
      expectComplete(row + ".Label", vars, name);
      expectComplete(row + ".Value", vars, name);
    }
    expectComplete(VXApp::originCellKey(state), vars, name);
  }
  // A cross-linked name's row says which file it shares data with.
  VariableSet related;
  related.add("Related", "DCIM/IMG_0001.JPG");
  EXPECT_EQ(FManager.expand(VXApp::relationRowKey(VX::relSameData) + ".Value", related),
            "the same data as DCIM/IMG_0001.JPG");
  EXPECT_EQ(FManager.expand(VXApp::relationRowKey(VX::relOverlaps) + ".Value", related), "overlaps DCIM/IMG_0001.JPG");
  for (VX::ERelation relation : {VX::relSameData, VX::relOverlaps})
    expectComplete(VXApp::relationRowKey(relation) + ".Label", related, VXApp::relationName(relation));
  VXApp::FoundFileOrigin deleted;
  deleted.state = VX::rsDeleted;
  deleted.path = "DCIM/100CANON/";
  VariableSet vars;
  VXApp::addOriginVariables(deleted, "CANON", vars);
  EXPECT_EQ(FManager.expand("FoundFile.Origin.Deleted", vars), "Deleted from CANON/DCIM/100CANON");
  EXPECT_EQ(FManager.expand("FoundFile.Info.State.Value", vars), "Deleted");
}

// The meta-information lines and the save list's cells, with the 42
// file-information variables as the controller gives them: a photo, a song,
// and a file that has none of the elements (every variable empty).
TEST_F(ShippedTextsTest, FileInformationTextsAreCompleteWithAnyElementsPresent) {
  auto fileVars = [](std::initializer_list<std::pair<const char*, const char*>> present) {
    VariableSet vars;
    for (std::uint32_t e = 0; e < FileInf::fileInfoElementCount; ++e)
      vars.add(FileInf::FileInformation::elementName(static_cast<FileInf::EFileInfoElement>(e)), std::string());
    for (const auto& [name, value] : present) vars.replace(name, std::string(value));
    return vars;
  };
  const VariableSet cases[] = {
      fileVars({{"FileType", "ExifJPEG"}, {"Category", "Image"}, {"FileSize", "2345678"}, {"Width", "4000"},
                {"Height", "3000"}, {"Resolution", "4000x3000"}, {"ExposureTime", "1/250"}, {"FNumber", "2.8"},
                {"Encrypted", "false"}, {"DeviceName", "Canon EOS 5D"}}),
      fileVars({{"FileType", "MP3"}, {"Category", "Audio"}, {"FileSize", "5123456"}, {"Duration", "215.4"},
                {"BitRate", "128000"}, {"AudioFrequency", "44100"}, {"Artist", "Ann"}}),
      fileVars({}),
  };
  for (const VariableSet& vars : cases) {
    for (std::uint32_t e = 0; e < FileInf::fileInfoElementCount; ++e) {
      const std::string name = FileInf::FileInformation::elementName(static_cast<FileInf::EFileInfoElement>(e));
      expectComplete("MetaInfo." + name + ".Label", vars);
      expectComplete("MetaInfo." + name + ".Value", vars);
    }
    for (const char* cell : {"PageSave.FileListSize", "PageSave.FileListProperties", "PageSave.FileListDevice"})
      expectComplete(cell, vars);
  }
  EXPECT_EQ(FManager.expand("MetaInfo.FileSize.Value", cases[0]), "2.2 MB");
  EXPECT_EQ(FManager.expand("MetaInfo.Duration.Value", cases[1]), "3:35");
  // A value with its unit; a missing one shows nothing, not the unit alone ("f/", " s").
  EXPECT_EQ(FManager.expand("MetaInfo.ExposureTime.Value", cases[0]), "1/250 s");
  EXPECT_EQ(FManager.expand("MetaInfo.FNumber.Value", cases[0]), "f/2.8");
  EXPECT_EQ(FManager.expand("MetaInfo.Height.Value", cases[0]), "3000 pixels");
  for (const char* name : {"Width", "Height", "BitsPerPixel", "HorizontalPixelsPerMeter", "VerticalPixelsPerMeter",
                           "ExposureTime", "FNumber", "VideoFramesPerSecond"})
    EXPECT_EQ(FManager.expand(std::string("MetaInfo.") + name + ".Value", cases[2]), "") << name;
}

// The burn window's status in every state, its statistics and messages, and
// the recorder list's lines in every medium state.
TEST_F(ShippedTextsTest, BurnTextsAreCompleteInEveryState) {
  VariableSet burn;
  burn.add("ErrorCode", ErrorCodes::resCancelled);
  for (const char* name : {"TotalSize", "PendingSize", "CompletedSize"}) burn.add(name, std::uint64_t{734003200});
  for (const char* name : {"TotalCount", "PendingCount", "CompletedCount", "ConsumedCD", "ConsumedDVD"})
    burn.add(name, 3u);
  burn.add("RemainingCD", std::uint64_t{2});
  burn.add("RemainingDVD", std::uint64_t{1});
  for (const char* state : {"Idle", "WaitingForMedia", "CheckingMedia", "BuildingImage", "InitializingWrite",
                            "Writing", "FinalizingWrite", "CompletedOK", "Failed"})
    expectComplete(std::string("WindowBurn.Status") + state, burn);
  for (const char* key : {"WindowBurn.StatsLine1", "WindowBurn.StatsLine2", "WindowBurn.MessageCompleted",
                          "WindowBurn.MessageFailed"})
    expectComplete(key, burn);
  VariableSet progress;
  progress.add("Progress", 30);
  expectComplete("WindowBurn.WriteProgress", progress);
  VariableSet tooSmall;
  tooSmall.add("MinimumSize", std::uint64_t{800000000});
  expectComplete("WindowBurn.MediaTooSmallMessage", tooSmall);

  for (const char* state : {"NoMedia", "BecomingReady", "InvalidMedia", "DamagedMedia", "UpsideDown",
                            "IncompatibleMedia", "WriteProtected", "SpeedMismatch", "Busy", "Locked", "LoadedNotBlank",
                            "LoadedBlank", "Unknown", "<Unknown>"}) {
    VariableSet recorder;
    recorder.add("ID", "stdio:/dev/sr0");
    recorder.add("ProductID", "DVD-RW DRU-870S");
    recorder.add("VendorID", "SONY");
    recorder.add("ProductRevision", "1.0");
    recorder.add("VolumeName", "");
    recorder.add("MountPoints", "");
    recorder.add("MediaLoadState", state);
    recorder.add("MediaType", "DVDPlusR");
    for (int line = 1; line <= oemInteger("UI/Config/RecorderList/LineCount"); ++line)
      expectComplete("WindowBurn.RecorderLine" + std::to_string(line), recorder, state);
  }
  VariableSet anonymous;
  for (const char* name : {"VendorID", "ProductID"}) anonymous.add(name, "");
  EXPECT_EQ(FManager.expand("WindowBurn.RecorderLine1", anonymous), "CD or DVD writer");
}

}  // namespace

}  // namespace ShippedTextsTestFile

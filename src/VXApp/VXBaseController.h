#pragma once

#include "Application/GUIController.h"
#include "Configuration/Group.h"
#include "Engine/EngineTypes.h"
#include "FileInfo/FileInformation.h"
#include "Foundation/ErrorCodes.h"
#include "Foundation/SystemTime.h"
#include "Recovery/ScanSuspendReason.h"
#include "Recovery/DeviceLists.h"
#include "Recovery/SaveOutcome.h"
#include "Recovery/SavePaths.h"
#include "Recovery/ScanOptions.h"
#include "Recovery/WorkDirectories.h"

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Image {
class ImageData;
}
namespace OEM {
class Group;
class Value;
}  // namespace OEM
namespace VX {
class Device;
class Korvex;
}  // namespace VX

namespace VXApp {

class BrandDefinition;
class DeviceIcons;
class SaveEventHandler;
class SaveThread;
class ScanResult;
class ScanResultItem;
class ScanThread;

// Appends "/" to a path that does not end in "/" or a backslash; an empty
// path stays empty.
void appendEndingSlash(std::wstring& path);

// The application-layer half of the program's one controller: the engine,
// the recoverable file types with their meta-information lines, the camera
// brands, the data-type categories, the destination folder, the device lists
// and icons, and the work volumes. The wizard reads and writes the user's
// choices through it. GUI thread only; worker threads reach it through
// globalBaseController for the work volumes and the two pretend switches.
//
// A setting the user never set reads as the OEM's "DefaultConfig/" + key,
// else as unset (0 or ""). Without a user settings tree (an OEM file without
// "Settings/ConfigFile", or no home folder) the choices are kept in memory
// for this run.
class VXBaseController : public Application::GUIController {
 public:
  // Data-type categories the user switches on: 0 Image, 1 Video, 2 Audio,
  // 3 Other; bit n of "EnabledDataTypeCategories" enables category n.
  static constexpr int categoryCount = 4;
  // Meta-information lists cover the file types 0..265.
  static constexpr int metaInfoTypeCount = 266;

  VXBaseController(const char* debugBasePath, const char* oemFileName);
  VXBaseController(const char* debugBasePath, const char* oemFileName, const Application::SystemFacts& facts);
  ~VXBaseController() override;

  void initialize() override;
  void onTimer() override;

  // Hooks of the wizard controller; empty here.
  virtual void updateDeviceList();
  virtual void categoriesChanged() {}
  virtual void saveDirectoryChanged() {}
  virtual void selectedBrandChanged() {}
  virtual void selectedDeviceChanged() {}

  void log(Log::ObjectLogger& logger) const override;

  VX::Korvex* engine() const { return FEngine.get(); }
  ScanResult* scanResult() const { return FScanResult.get(); }
  WorkDirectories* workDirectories() { return &FWorkDirectories; }
  bool pretendSaveErrors() const { return FPretendSaveErrors; }
  bool pretendScratchErrors() const { return FPretendScratchErrors; }
  void setCustomerName(const std::wstring& name) { FCustomerName = name; }
  // Whether a customer name (UTF-8) stays one folder below the default save
  // folder when joined to it: not empty, not "." or "..", no "/" or "\".
  // saveDirectory ignores any other name; the Welcome page asks the same.
  static bool isCustomerFolderName(const std::string& name);
  // The session folder below the destination (named at scan start).
  void setSessionFolder(const std::string& name) { FSessionFolder = name; }
  int brandCount() const { return static_cast<int>(FBrands.size()); }
  // Out of range raises std::out_of_range.
  BrandDefinition* brand(int index) const;
  int fileTypeCount() const { return static_cast<int>(FFileTypes.size()); }
  VX::EFileType fileType(int index) const;
  bool isFileTypeExcluded(VX::EFileType type) const { return FExcludedFileTypes.count(type) != 0; }

  // Language.
  void setLanguage(const std::string& id);

  // File types and categories.
  bool isFileTypeEnabled(VX::EFileType type) const;
  // An excluded type is always switched off.
  void setFileTypeEnabled(VX::EFileType type, bool on);
  // The brand and the categories become the engine's enabled file types.
  void applyFileTypeSelection();
  void setFragmentedEnabled(bool on);
  bool isFragmentedEnabled() const;
  // Whether a scan in a content mode reads the device's file systems first
  // and gives their files under their names ("EnabledFileSystemScan"; the
  // OEM's default is on). Off: the content scan only.
  void setFileSystemScanEnabled(bool on);
  bool isFileSystemScanEnabled() const;
  void setCategoryEnabled(int category, bool on);
  bool isCategoryEnabled(int category) const;
  bool anyCategoryEnabled() const;
  static int dataTypeCategory(VX::EFileCategory category);
  static std::string categoryName(int category);
  static int categoryFromName(const std::string& name);

  // Brands.
  BrandDefinition* findBrand(const std::string& name) const;
  void setSelectedBrand(const std::string& name);
  // Clears a stored name that no brand has any more.
  std::string selectedBrandName();
  // The OEM picture "UI/Graphics/Brands/" + name of a known brand; an empty
  // picture otherwise.
  std::shared_ptr<const Image::ImageData> brandImage(const std::string& name) const;

  // Destination folder.
  std::string saveDirectory() const;
  // The folder is the destination from now on; the settings keep it for the
  // next start only when it can take files (a read-only folder, or one that
  // cannot be made or written to, is not remembered).
  void setSaveDirectory(const std::string& path);
  std::string defaultSaveDirectory();
  std::string categorySaveDirectory(int category);
  std::string targetDirectory(int category);
  // "Volume 2": a volume without a label, in the user's language.
  std::string unnamedVolumeText(std::uint32_t index);
  // The folder of every volume a found file of the scan result came from.
  VolumeFolders volumeFolders();
  // Where an item is saved, relative to the session folder: a named file's
  // volume folder and its own folders (made names the destination takes), a
  // found-by-content file's category folder; "" for the session folder itself.
  std::string itemSaveFolder(const ScanResultItem& item, const VolumeFolders& volumes);
  // Where a found file came from, as the information panel shows it: one
  // (label, value) pair per row, appended; none for files found by content.
  void originInfo(const ScanResultItem& item, std::vector<std::pair<std::wstring, std::wstring>>& lines);
  // The same in one line, for the Save page's list.
  std::wstring originText(const ScanResultItem& item);

  // Meta information of a found file: one (label, value) pair per element of
  // its type's list, appended.
  void metaInfo(const FileInf::FileInformation& info, std::vector<std::pair<std::wstring, std::wstring>>& lines);
  const std::vector<FileInf::EFileInfoElement>& metaInfoElements(VX::EFileType type) const;
  static void sortedGroupValues(const OEM::Group* group, std::list<std::pair<std::string, const OEM::Value*>>& out);

  // Device lists.
  int deviceCount() const { return FDeviceLists.deviceCount(); }
  VX::Device* device(int index) const { return FDeviceLists.device(index); }
  int allDeviceCount() const { return FDeviceLists.allDeviceCount(); }
  VX::Device* allDevice(int index) const { return FDeviceLists.allDevice(index); }
  VX::Device* findDevice(const std::string& id) const { return FDeviceLists.findDevice(id); }
  std::string selectedDeviceID() const;
  VX::Device* selectedDevice() const { return findDevice(selectedDeviceID()); }
  void setSelectedDevice(const std::string& id);
  bool showAllDevices() const;
  void setShowAllDevices(bool on);
  VX::Device* addImageFileDevice(const std::string& path);
  void fillInDeviceVars(VX::Device* device, Translation::VariableSet& vars) const;
  std::shared_ptr<const Image::ImageData> deviceIcon(VX::Device* device) const;
  std::shared_ptr<const Image::ImageData> virtualDeviceIcon() const;
  // Figures of the file-system detection (the scan road); reset when the
  // selected device changes.
  int sureFileSystems() const { return FSureFileSystems; }
  int otherFileSystems() const { return FOtherFileSystems; }

  // Scan. The wizard sets the mode and the file types, then starts the scan
  // and polls the progress figures; the timer moves the found files into the
  // scan result and collects the thread once its scan has ended.
  void setScanMode(int mode);
  int scanMode() const { return FScanMode; }
  // What the next scan looks for: the mode, the file-system setting,
  // reassembly. startScan sets the engine up with them.
  ScanOptions scanOptions() const;
  // A scan thread exists (running, or ended and not yet collected).
  bool isScanning() const { return scanThreadExists(); }
  bool isSaving() const { return saveThreadExists(); }
  bool isBusy() const { return isScanning() || isSaving(); }
  static std::string scanModeName(int mode);
  static int scanModeFromName(const std::string& name);
  // The OEM picture of the mode; a missing one raises OEM::OEMError.
  std::shared_ptr<const Image::ImageData> scanModeImage(int mode) const;
  void detectFileSystems();
  bool isScanModeAvailable(int mode) const;
  int recommendedScanMode() const;
  void startScan();
  void pauseScan();
  void resumeScan();
  void cancelScan();
  bool isScanSuspended() const;
  // Why the scan waits beyond the user's pause; space is asked first.
  EScanSuspendReason scanSuspendReason() const;
  float scanProgress() const;
  std::uint32_t scanBPSNow() const;
  std::uint32_t scanBPSTotal() const;
  std::uint64_t scanSector() const;
  std::uint64_t scanErrorBlocks() const;
  // True when the last scan ended because a found file could not be written
  // to the work folder (its reason is the scan result's error code).
  bool scanEndedByWriteFailure() const { return FLastScanWriteFailed; }
  const std::string& sessionFolder() const { return FSessionFolder; }

  // Save: every kept item is moved (or copied) into the destination, by
  // data-type category, on the save thread. Not owned; null skips every
  // report and refuses both retry questions.
  void setSaveEventHandler(SaveEventHandler* handler) { FSaveEventHandler = handler; }
  // Refused with resDestinationOnScannedDevice, before anything is written,
  // when the destination lies on the device that was searched: files there
  // would overwrite the deleted files still to be recovered; refused with
  // checkDestination's answer when the destination cannot take the files.
  // Saves the kept files not saved yet: after a run that stopped or failed,
  // a second run into another folder saves the rest.
  void startSave();
  // The destination's check (see checkDestination in SaveOutcome.h) for the
  // files not saved yet; room is needed only for the files that must be
  // copied (whose work files lie on another file system).
  ErrorCodes::EResult checkSaveDestination(const std::string& folder);
  void setDestinationProbe(DestinationProbe probe) { FDestinationProbe = std::move(probe); }
  // How the last save run ended; kept until the next run starts.
  const SaveOutcome& lastSaveOutcome() const { return FSaveOutcome; }
  // Kept, found files that no run has saved yet; their work files stay until
  // they are saved or the scan result is cleared.
  unsigned unsavedFileCount() const;
  // No save runs and kept files wait: the user may choose another folder and
  // save them (the Back button of the Save and Completed pages).
  bool canSaveRest() const { return !isSaving() && unsavedFileCount() > 0; }
  // Whether the path (or, when it does not exist yet, the folder it would be
  // made in) lies on a volume of the selected device.
  bool isOnScannedDevice(const std::string& path) const;
  // The save ends after the next file reported (at once when none is in
  // flight and the save is resumed).
  void stopSave();
  // Holds back the end of the save until resumeSave.
  void pauseSave();
  void resumeSave();
  unsigned filesTotal() const { return FFilesTotal; }
  unsigned filesSaved() const { return FFilesSaved; }
  unsigned filesFailed() const { return FFilesFailed; }
  // Files of this run that found no room at the destination.
  unsigned filesLeftOut() const { return FFilesLeftOut; }
  float saveProgress() const;

  // Typed access to this class's user settings (see the class comment).
  int integerUserSetting(const std::string& key) const;
  std::string stringUserSetting(const std::string& key) const;
  bool hasUserSetting(const std::string& key) const;
  void setUserSetting(const std::string& key, int value);
  void setUserSetting(const std::string& key, const std::string& value);

 protected:
  // The engine over the platform's devices; tests give their own.
  virtual std::unique_ptr<VX::Korvex> createEngine();
  // Whether a scan or a save thread exists, and whether the scan thread is
  // paused or waiting; the GUI's tests report states of their own.
  virtual bool scanThreadExists() const;
  virtual bool saveThreadExists() const;
  virtual bool scanThreadSuspended() const;
  void setWorkDirectoriesInUse() { FWorkDirectoriesInUse = true; }
  // The save thread of the next save; tests give one over injected file
  // operations.
  virtual std::unique_ptr<SaveThread> createSaveThread();
  // The scan thread of the next scan, not started; tests give one whose
  // work files fail.
  virtual std::unique_ptr<ScanThread> createScanThread();
  // The clock that names the session folder.
  virtual Utils::SystemTime currentTime() const { return Utils::SystemTime(true); }
  ScanThread* scanThread() const { return FScanThread.get(); }

 private:
  void initExcludedFileTypes();
  void initFileTypes();
  void initMetaInfo();
  void initBrands();
  std::string oemBoolText(const std::string& path) const;
  Configuration::Group& settingsTree();
  const Configuration::Group* settingsTreeOrNull() const;

  void nameSessionFolder();
  void logFileTypes() const;
  std::vector<std::string> scannedDeviceMountPoints() const;
  // Whether the selected disk or volume, or a volume of the selected disk,
  // says the path lies on it (by device number, through the devices it is
  // built on).
  bool scannedDeviceHolds(const std::string& path) const;
  // An image file that is a disk's or a volume's node (/dev/sdb1 opened as a
  // file) stands for that device: its identifier; otherwise `id` itself.
  std::string deviceOfImageNode(const std::string& id) const;
  void disableWorkDirectoriesOnScanDevice();
  void applyScanModeToEngine();
  void processScanEvents(bool limited);
  void collectScanThread();
  void processSaveEvents();
  void handleFileSaveStarted(const std::string& source, const std::string& destination);
  void handleFileSaveProgress(const std::string& source, const std::string& destination, std::uint64_t bytesSaved,
                              std::uint64_t size);
  void handleFileSaveCompleted(const std::string& source, const std::string& destination,
                               const std::string& savedName);
  void handleFileSaveFailed(const std::string& source, const std::string& destination, ErrorCodes::EResult result);
  void countFileFailed(const std::string& source, const std::string& destination, ErrorCodes::EResult result);
  void recordFileSaved(const std::string& source, const std::string& saved);
  void queueNextFileSave();
  // Every file was tried: the files that found no room are offered again
  // (once the user freed space) or the run ends.
  void endOfQueue();
  // The item's target name as every destination takes it, numbered on when
  // this run gave that name in the folder already.
  std::string destinationNameIn(const std::string& folder, const std::string& targetName);
  // A "File001"-style name free in the folder, for a file whose own name the
  // destination refused.
  std::string generatedNameIn(const std::string& folder, const std::string& refusedName);
  // The destination folder of a found file of that key; created with every
  // missing parent.
  std::string destinationFolder(const std::string& key);
  void endSaveThread();
  void abortSave(ErrorCodes::EResult code);
  void finishSave();
  void recordOutcome(ErrorCodes::EResult endCode);
  bool isSaveCandidate(const ScanResultItem& item) const;

  std::unique_ptr<VX::Korvex> FEngine;
  std::unique_ptr<ScanResult> FScanResult;
  bool FPretendScratchErrors = false;
  bool FPretendSaveErrors = false;
  std::unique_ptr<DeviceIcons> FDeviceIcons;
  int FScanMode = -1;
  std::vector<std::unique_ptr<BrandDefinition>> FBrands;
  DeviceLists FDeviceLists;
  std::vector<VX::EFileType> FFileTypes;
  std::vector<std::vector<FileInf::EFileInfoElement>> FMetaInfo;
  int FSureFileSystems = 0;
  int FOtherFileSystems = 0;
  std::uint64_t FLastScanErrorBlocks = 0;
  float FLastScanProgress = 0.0f;
  bool FLastScanWriteFailed = false;
  std::unique_ptr<ScanThread> FScanThread;
  ErrorCodes::EResult FSaveStopCode = ErrorCodes::resOK;
  bool FSavePaused = false;
  std::size_t FNextItem = 0;
  unsigned FFilesInFlight = 0;
  unsigned FFilesQueued = 0;
  std::unique_ptr<SaveThread> FSaveThread;
  SaveEventHandler* FSaveEventHandler = nullptr;
  unsigned FFilesSaved = 0;
  unsigned FFilesTotal = 0;
  unsigned FFilesFailed = 0;
  unsigned FFilesRenamed = 0;
  unsigned FFilesLeftOut = 0;
  std::vector<std::pair<std::string, std::string>> FLeftOut;  // key, destination name
  // The destinations this run gave (name keys), and the files that got a
  // generated name after a refusal (keys): a second refusal fails them.
  std::set<std::string> FGivenDestinations;
  std::set<std::string> FGeneratedNameKeys;
  SaveOutcome FSaveOutcome;
  std::optional<std::string> FChosenSaveDirectory;  // this run's, when set
  // The volumes' folders of the running save.
  VolumeFolders FSaveVolumes{[](std::uint32_t) { return std::string(); }};
  DestinationProbe FDestinationProbe = systemDestinationProbe();
  Utils::SystemTime FScanStartTime;
  bool FSaveEventPumpBusy = false;
  WorkDirectories FWorkDirectories;
  bool FWorkVolumesLoaded = false;
  bool FWorkDirectoriesInUse = false;
  std::string FSessionFolder;
  std::wstring FCustomerName;
  std::set<VX::EFileType> FExcludedFileTypes;
  // This run's settings when there is no user settings tree.
  Configuration::Group FMemorySettings;
};

// The one base controller of the process while it exists.
extern VXBaseController* globalBaseController;

}  // namespace VXApp

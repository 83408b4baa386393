#pragma once

#include "Application/GUIController.h"
#include "Engine/EngineTypes.h"
#include "FileInfo/FileInformation.h"
#include "Foundation/ErrorCodes.h"
#include "Foundation/SystemTime.h"
#include "Recovery/SaveOutcome.h"
#include "Recovery/SavePaths.h"
#include "Recovery/ScanOptions.h"
#include "Recovery/ScanSuspendReason.h"
#include "Recovery/WorkDirectories.h"
#include "VXApp/CompletedPageModel.h"
#include "VXApp/DataTypeCategory.h"
#include "VXApp/DevicePageModel.h"
#include "VXApp/ReviewPageModel.h"
#include "VXApp/SaveDestination.h"
#include "VXApp/SavePageModel.h"
#include "VXApp/ScanPageModel.h"
#include "VXApp/TypeBrandPageModel.h"
#include "VXApp/UserSettings.h"
#include "VXApp/WelcomePageModel.h"

#include <cstdint>
#include <list>
#include <memory>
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
namespace Translation {
class VariableSet;
}
namespace VX {
class Device;
class Korvex;
}  // namespace VX

namespace VXApp {

class BrandDefinition;
class DeviceChoice;
class SaveEventHandler;
class SaveSession;
class SaveThread;
class ScanResult;
class ScanResultItem;
class ScanSession;
class ScanThread;
class TypeChoice;

// Appends "/" to a path that does not end in "/" or a backslash; an empty
// path stays empty.
void appendEndingSlash(std::wstring& path);

// The application-layer half of the program's one controller: a facade over
// its parts, each doing one job without a display:
//   UserSettings     the user's choices as typed settings;
//   SaveDestination  the destination, session, category and volume folders;
//   DeviceChoice     the device lists, the chosen device and its icons;
//   TypeChoice       file types, categories, brands, meta information;
//   ScanSession      the scan mode, file-system detection and the scan;
//   SaveSession      the save run with its queue, counters and outcome.
// It owns the engine, the scan result and the work volumes, wires the parts
// together when initialised, and raises the wizard's hooks. The wizard reads
// and writes the user's choices through it. GUI thread only: worker threads
// are handed what they use when made. The parts that need the engine exist
// from initialize on; before that the figures read as nothing found. Each
// wizard page sees only its page model, which members of the same names
// below implement.
class VXBaseController : public Application::GUIController,
                         public WelcomePageModel,
                         public ReviewPageModel,
                         public ScanPageModel,
                         public SavePageModel,
                         public TypeBrandPageModel,
                         public CompletedPageModel,
                         public virtual DeviceListModel {
 public:
  static constexpr int categoryCount = dataTypeCategoryCount;
  // Meta-information lists cover every file type of the table.
  static constexpr int metaInfoTypeCount = static_cast<int>(FileInf::fileTypeCount);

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
  void setCustomerName(const std::wstring& name) { FDestination.setCustomerName(name); }
  int brandCount() const;
  // Out of range raises std::out_of_range.
  BrandDefinition* brand(int index) const;
  int fileTypeCount() const;
  VX::EFileType fileType(int index) const;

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
  // Whether a scan copies every found file into a work file as it finds it
  // ("CopyEveryFoundFile"; the OEM's default is off), for a disk that may
  // not give its files again. Off: a file stays its runs on the device
  // until saved, and only the files found after the device failed a read
  // are copied. Counts from the next scan.
  void setCopyEveryFoundFile(bool on) { FSettings.set("CopyEveryFoundFile", on ? 1 : 0); }
  bool copiesEveryFoundFile() const { return FSettings.integer("CopyEveryFoundFile") != 0; }
  // The device failed a read during the running or last scan: a backup
  // image of it is the safer road (the scan page says so).
  bool scanSawReadError() const;
  // The folder the user chose in Options for the work files ("WorkFolder");
  // empty: only the temporary and cache folders. A new one counts from the
  // next scan.
  std::string workFolder() const { return FSettings.string("WorkFolder"); }
  void setWorkFolder(const std::string& folder);
  void setCategoryEnabled(int category, bool on);
  bool isCategoryEnabled(int category) const;
  bool anyCategoryEnabled() const;

  // Brands.
  BrandDefinition* findBrand(const std::string& name) const;
  void setSelectedBrand(const std::string& name);
  // Clears a stored name that no brand has any more.
  std::string selectedBrandName();
  // The OEM picture "UI/Graphics/Brands/" + name of a known brand; an empty
  // picture otherwise.
  std::shared_ptr<const Image::ImageData> brandImage(const std::string& name) const;

  // Destination folder.
  std::string saveDirectory() const { return FDestination.saveDirectory(); }
  // The folder is the destination from now on; the settings keep it for the
  // next start only when it can take files (a read-only folder, or one that
  // cannot be made or written to, is not remembered).
  void setSaveDirectory(const std::string& path);
  std::string targetDirectory(int category) { return FDestination.targetDirectory(category); }
  // Where the save puts the files (each item's folder, each volume's); what
  // a burn of them reads.
  const SaveFolders& saveFolders() const { return FDestination; }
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
  int deviceCount() const override;
  VX::Device* device(int index) const override;
  int allDeviceCount() const;
  VX::Device* findDevice(const std::string& id) const override;
  std::string selectedDeviceID() const override;
  VX::Device* selectedDevice() const override { return findDevice(selectedDeviceID()); }
  void setSelectedDevice(const std::string& id) override;
  bool showAllDevices() const override;
  void setShowAllDevices(bool on) override;
  VX::Device* addImageFileDevice(const std::string& path) override;
  void fillInDeviceVars(VX::Device* device, Translation::VariableSet& vars) const;
  std::shared_ptr<const Image::ImageData> deviceIcon(VX::Device* device) const;
  std::shared_ptr<const Image::ImageData> virtualDeviceIcon() const;

  // Scan. The wizard sets the mode and the file types, then starts the scan
  // and polls the progress figures; the timer moves the found files into the
  // scan result and collects the thread once its scan has ended.
  void setScanMode(int mode);
  // What the next scan looks for: the mode, the file-system setting,
  // reassembly. startScan sets the engine up with them.
  ScanOptions scanOptions() const;
  // The threads the next scans take instead of the OEM file's (0: one per
  // processor); for the benchmark.
  void setScanThreads(std::uint32_t count);
  // A scan thread exists (running, or ended and not yet collected).
  bool isScanning() const { return scanThreadExists(); }
  bool isSaving() const { return saveThreadExists(); }
  bool isBusy() const { return isScanning() || isSaving(); }
  // The OEM picture of the mode; a missing one raises OEM::OEMError.
  std::shared_ptr<const Image::ImageData> scanModeImage(int mode) const;
  void detectFileSystems();
  void startScan();
  void pauseScan();
  void resumeScan();
  void cancelScan();
  bool isScanSuspended() const { return scanThreadSuspended(); }
  // Why the scan waits beyond the user's pause; space is asked first.
  EScanSuspendReason scanSuspendReason() const;
  float scanProgress() const;
  std::uint32_t scanBPSNow() const;
  std::uint32_t scanBPSTotal() const;
  std::uint64_t scanErrorBlocks() const;
  // Why the last or running scan did not use the bad-sector map beside the
  // image it reads: "OtherImage", "Unnamed", "Damaged" or "Unreadable"
  // (keys of "PageScan.BadSectorMap."); "" when it used it or found none.
  std::string scanBadSectorMapRefusal() const;
  // The folders the last scan's lost-folder search read before it stopped at
  // its limits; 0 when it did not stop (or no scan ran).
  std::uint64_t scanLostFoldersStoppedAt() const;
  // True when the last scan ended because a found file could not be written
  // to the work folder (its reason is the scan result's error code).
  bool scanEndedByWriteFailure() const;
  // True when the last scan left found files out at the bound on what a
  // scan writes (the device and 64 MiB).
  bool scanReachedOutputBound() const;

  // Save: every kept item is moved (or copied) into the destination, by
  // data-type category, on the save thread. Not owned; null skips every
  // report and refuses both retry questions.
  void setSaveEventHandler(SaveEventHandler* handler);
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
  void setDestinationProbe(DestinationProbe probe) { FDestination.setProbe(std::move(probe)); }
  // How the last save run ended; kept until the next run starts.
  const SaveOutcome& lastSaveOutcome() const;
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
  unsigned filesTotal() const;
  unsigned filesSaved() const;
  unsigned filesFailed() const;
  // Files of this run that found no room at the destination.
  unsigned filesLeftOut() const;

  // Typed access to the user settings (see UserSettings).
  std::string stringUserSetting(const std::string& key) const override { return FSettings.string(key); }
  void setUserSetting(const std::string& key, int value) { FSettings.set(key, value); }
  void setUserSetting(const std::string& key, const std::string& value) override { FSettings.set(key, value); }
  const Files::FileOwner& fileOwner() const override { return GUIController::fileOwner(); }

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
  ScanThread* scanThread() const;
  // The parts themselves, once initialize has made them; tests read them.
  const UserSettings& userSettings() const { return FSettings; }
  const ScanSession& scanSession() const { return *FScan; }
  const SaveSession& saveSession() const { return *FSave; }
  SaveDestination& destination() { return FDestination; }

 private:
  // The parts over the engine and the scan result, wired to each other and
  // to this controller's hooks.
  void makeParts();
  // Writes of settings and the debug log wait while a thread reads the
  // searched device.
  void deferWrites(bool running);
  // The work places (the user's chosen, temporary and cache folders) and the
  // settings, once; again after the chosen folder changed.
  void loadWorkVolumes();

  std::unique_ptr<VX::Korvex> FEngine;
  std::unique_ptr<ScanResult> FScanResult;
  bool FPretendScratchErrors = false;
  bool FPretendSaveErrors = false;
  WorkDirectories FWorkDirectories;
  bool FWorkVolumesLoaded = false;
  bool FWorkDirectoriesInUse = false;
  UserSettings FSettings{*this};
  SaveDestination FDestination{*this, FSettings};
  std::unique_ptr<DeviceChoice> FDevices;
  std::unique_ptr<TypeChoice> FTypes;
  std::unique_ptr<ScanSession> FScan;
  std::unique_ptr<SaveSession> FSave;
};

}  // namespace VXApp

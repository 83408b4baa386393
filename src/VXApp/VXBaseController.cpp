#include "VXApp/VXBaseController.h"

#include "BlockIO/CacheMemoryLimit.h"
#include "Configuration/OEM/Configuration.h"
#include "Engine/Korvex.h"
#include "Foundation/File.h"
#include "Foundation/Log.h"
#include "Foundation/PathNames.h"
#include "Foundation/UnicodeConversion.h"
#include "Image/ImageData.h"
#include "Recovery/SaveThread.h"
#include "Recovery/ScanThread.h"
#include "VXApp/BrandDefinition.h"
#include "VXApp/DeviceChoice.h"
#include "VXApp/SaveSession.h"
#include "VXApp/ScanResult.h"
#include "VXApp/ScanSession.h"
#include "VXApp/TypeChoice.h"

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>

namespace VXApp {

static_assert(VXBaseController::metaInfoTypeCount == TypeChoice::metaInfoTypeCount);

VXBaseController::VXBaseController(const char* debugBasePath, const char* oemFileName)
    : GUIController(debugBasePath, oemFileName, false) {}

VXBaseController::VXBaseController(const char* debugBasePath, const char* oemFileName,
                                   const Application::SystemFacts& facts)
    : GUIController(debugBasePath, oemFileName, false, facts) {}

VXBaseController::~VXBaseController() {
  // Both threads use the scan result, the engine and the work volumes: they
  // end first. A save ended here leaves unsaved work files where they are.
  FSave.reset();
  FScan.reset();
  if (FWorkVolumesLoaded) setUserSetting("WorkDirectories", Utils::wideToUtf8(FWorkDirectories.settingsString()));
  // The scan result goes before the work folders are emptied: its picture
  // workers read work files, and each item deletes its own work file, which
  // the folders' sweep would otherwise have deleted first and the item then
  // tried again. The sweep takes what no item held.
  FScanResult.reset();
  if (FWorkDirectoriesInUse) FWorkDirectories.removeWorkDirectories();
  if (FDevices) FDevices->clear();
  FTypes.reset();
  FDevices.reset();
  FEngine.reset();
}

void VXBaseController::log(Log::ObjectLogger& /*logger*/) const {}

std::unique_ptr<VX::Korvex> VXBaseController::createEngine() { return std::make_unique<VX::Korvex>(); }

void VXBaseController::initialize() {
  // Files the program looks up come from its own folders, never from the
  // working directory, where anyone could plant one.
  addToSearchPath(applicationResourcePath());
  addToSearchPath(applicationExecutablePath());
  GUIController::initialize();

  FEngine = createEngine();
  // An OEM that suggests reassembly starts with it on: photos and movies the
  // file system stored in pieces are rebuilt unless the user turns it off.
  if (oem().valueExists("Settings/SuggestDefragScan") && oem()("Settings/SuggestDefragScan")->value().getBool())
    FEngine->setFragmentedEnabled(true);
  // 64 bits, then clamped: 4096 MiB would wrap to 0 in 32 bits.
  std::uint64_t cacheBytes = DeviceUtils::defaultCacheMemoryLimit;
  if (oem().valueExists("Settings/IOCacheMB")) {
    const std::int64_t mib = std::max<std::int64_t>(0, oem()("Settings/IOCacheMB")->value().getInteger());
    cacheBytes = std::min<std::uint64_t>(static_cast<std::uint64_t>(mib) << 20,
                                         std::numeric_limits<std::uint32_t>::max());
  }
  // Below half a mebibyte the engine refuses the size: the default instead,
  // never the engine's own idea of one.
  if (cacheBytes < DeviceUtils::minimumCacheMemoryLimit) {
    LOG_WARNING << "Cache size of " << cacheBytes << " bytes refused, using " << DeviceUtils::defaultCacheMemoryLimit;
    cacheBytes = DeviceUtils::defaultCacheMemoryLimit;
  }
  // Absent or 0: one thread per processor; a negative count counts as 0.
  std::uint32_t threads = 0;
  if (oem().valueExists("Settings/ScanThreads")) {
    const std::int64_t setting = oem()("Settings/ScanThreads")->value().getInteger();
    threads = static_cast<std::uint32_t>(std::clamp<std::int64_t>(setting, 0, 1024));
  }

  // The OEM file is checked at start-up to hold these sizes; a negative one
  // would wrap to a huge cache, so it counts as zero.
  auto oemSize = [this](const char* key) {
    return static_cast<std::uint32_t>(std::max<std::int64_t>(0, oem()(key)->value().getInteger()));
  };
  FScanResult = std::make_unique<ScanResult>(
      oemSize("Settings/ThumbCacheMB"), oemSize("UI/Config/Thumbnails/ImageWidth"),
      oemSize("UI/Config/Thumbnails/ImageHeight"), oemSize("Settings/PreviewCacheMB"),
      oemSize("UI/Config/Previews/MaxWidth"), oemSize("UI/Config/Previews/MaxHeight"),
      applicationExecutablePath() + "//VazArad");
  // Past this many found items, what each holds only for its details goes
  // to a work file: absent, the default; 0 or less, never.
  std::uint64_t spillCount = ScanResult::defaultSpillCount;
  if (oem().valueExists("Settings/SpillItemCount"))
    spillCount = static_cast<std::uint64_t>(
        std::max<std::int64_t>(0, oem()("Settings/SpillItemCount")->value().getInteger()));
  // A work file like the scan's own: in a work folder, never on the scanned
  // device. The scan thread makes its files meanwhile, under the same lock.
  FScanResult->setSpill(spillCount, [this]() -> std::unique_ptr<Files::File> {
    int result = 0;
    const std::lock_guard<WorkDirectories> guard(FWorkDirectories);
    return std::unique_ptr<Files::File>(FWorkDirectories.createFile(0, result));
  });

  if (FSettings.has("Language")) setLanguage(stringUserSetting("Language"));
  FPretendSaveErrors = oem()("Settings/PretendSaveErrors")->value().getBool();
  FPretendScratchErrors = oem()("Settings/PretendScratchErrors")->value().getBool();
  makeParts();
  // The cache and the threads reach the engine as every other scan option
  // does: through the scan's options, here once so the engine is set up as
  // the first scan will be, and again as each scan starts.
  FScan->setCacheBytes(static_cast<std::uint32_t>(cacheBytes));
  FScan->setThreads(threads);
  if (const ErrorCodes::EResult refused = applyScanOptions(*FEngine, FScan->options()); refused != ErrorCodes::resOK)
    LOG_ERROR << "Scan options refused: " << ErrorCodes::resultAsString(refused);
}

void VXBaseController::makeParts() {
  FTypes = std::make_unique<TypeChoice>(*FEngine, *this, FSettings);
  FDevices = std::make_unique<DeviceChoice>(*FEngine, oem(), FSettings);

  ScanSession::Links scanLinks;
  scanLinks.makeThread = [this] { return createScanThread(); };
  scanLinks.runningChanged = [this](bool running) { deferWrites(running); };
  scanLinks.requestTick = [this] { requestTick(); };
  FScan = std::make_unique<ScanSession>(*FEngine, *FScanResult, FWorkDirectories, *FDevices, *FTypes, FDestination,
                                        FPretendScratchErrors, std::move(scanLinks));

  SaveSession::Links saveLinks;
  saveLinks.makeThread = [this] { return createSaveThread(); };
  saveLinks.isOnScannedDevice = [this](const std::string& path) { return isOnScannedDevice(path); };
  // A save may read found files from the searched device itself.
  saveLinks.runningChanged = [this](bool running) { deferWrites(running); };
  saveLinks.requestTick = [this] { requestTick(); };
  saveLinks.owner = fileOwner();
  FSave = std::make_unique<SaveSession>(*FScanResult, FDestination, std::move(saveLinks));
}

void VXBaseController::deferWrites(bool running) {
  if (running)
    beginDeferredWrites([this](const std::string& path) { return isOnScannedDevice(path); });
  else
    endDeferredWrites();
}

// ---- Language -------------------------------------------------------------

void VXBaseController::setLanguage(const std::string& id) {
  if (!hasTranslationManager() || id == translations().currentLanguage()) return;
  if (!translations().setLanguage(id)) return;
  setUserSetting("Language", id);
  issueEventTranslationChanged();
}

// ---- Destination ----------------------------------------------------------

void VXBaseController::setSaveDirectory(const std::string& path) {
  FDestination.setSaveDirectory(path);
  saveDirectoryChanged();
}

// ---- Meta information ------------------------------------------------------

void VXBaseController::sortedGroupValues(const OEM::Group* group,
                                         std::list<std::pair<std::string, const OEM::Value*>>& out) {
  std::map<std::string, std::pair<std::string, const OEM::Value*>> byName;
  for (int i = 0; i < group->valueCount(); ++i) {
    const OEM::Value* value = group->value(i);
    if (value->name().find(' ') == std::string::npos) continue;
    byName.emplace(value->name(), std::make_pair(nameWithoutNumberPrefix(value->name()), value));
  }
  for (const auto& entry : byName) out.push_back(entry.second);
}

}  // namespace VXApp

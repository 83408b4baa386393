// Construction, device lists, file-type selection and the option setters.
#include "Engine/KorvexImpl.h"

#include "BlockIO/DeviceManager.h"
#include "BlockIO/LogicalDevice.h"
#include "BlockIO/PhysicalDevice.h"
#include "BlockIO/VirtualDevice.h"
#include "ContentAnalysis/ContentType.h"
#include "ContentRecognizers/ContentTypeRegistrations.h"
#include "Engine/LogicalDevice.h"
#include "Engine/PhysicalDevice.h"
#include "Engine/ReassemblyFormats.h"
#include "Engine/VirtualDevice.h"
#include "Foundation/Log.h"
#include "Foundation/UnicodeConversion.h"
#include "OSX/src/CreateDeviceManager.h"

#include <algorithm>
#include <cstring>

namespace VX {

using namespace ErrorCodes;

namespace {

bool sameIdentifier(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

template <typename Wrapper>
Device* findWrapper(const std::vector<Wrapper*>& list, const char* identifier) {
  if (identifier == nullptr) return nullptr;
  for (Wrapper* wrapper : list)
    if (sameIdentifier(wrapper->identifier(), identifier)) return wrapper;
  return nullptr;
}

template <typename Wrapper>
Device* wrapperAt(const std::vector<Wrapper*>& list, std::uint32_t index) {
  return index < list.size() ? list[index] : nullptr;
}

// One wrapper per device of the manager's list, in its order; a device whose
// identifier repeats an earlier one gets none.
template <typename Wrapper, typename Count, typename At>
void buildList(KorvexImpl* owner, std::vector<Wrapper*>& list, Count count, At at) {
  const std::uint32_t n = count();
  for (std::uint32_t i = 0; i < n; ++i) {
    auto* device = at(i);
    if (device == nullptr || findWrapper(list, device->identifier()) != nullptr) continue;
    list.push_back(new Wrapper(owner, device));
  }
}

template <typename Wrapper>
void deleteAll(std::vector<Wrapper*>& list) {
  for (Wrapper* wrapper : list) delete wrapper;
  list.clear();
}

}  // namespace

KorvexImpl::KorvexImpl()
    : FContentAnalyzer(ContentRecognition::defaultContentTypeRegister(), programReassemblyFactory()) {
  construct(nullptr);
}

KorvexImpl::KorvexImpl(Devices::DeviceManager* deviceManager)
    : FContentAnalyzer(ContentRecognition::defaultContentTypeRegister(), programReassemblyFactory()) {
  construct(deviceManager);
}

KorvexImpl::KorvexImpl(Devices::DeviceManager* deviceManager, ContentRecognition::ContentTypeRegister& contentTypes,
                       ContentRecognition::ReassemblyFactory reassembly)
    : FContentAnalyzer(contentTypes, std::move(reassembly)) {
  construct(deviceManager);
}

void KorvexImpl::construct(Devices::DeviceManager* deviceManager) {
  if (deviceManager) {
    FDeviceManager = deviceManager;
    FOwnsDeviceManager = false;
  } else {
    FDeviceManager = Devices::OSX::createDeviceManager();
    FOwnsDeviceManager = true;
  }
  std::set<EFileType> types;
  for (unsigned i = 0; i < FContentAnalyzer.contentTypeCount(); ++i) {
    const ContentRecognition::ContentType* type = FContentAnalyzer.contentType(i);
    for (unsigned j = 0; j < type->fileTypeCount(); ++j) types.insert(type->fileType(j));
  }
  FFileTypes.assign(types.begin(), types.end());
  FEnabledFileTypes = types;
}

KorvexImpl::~KorvexImpl() {
  if (FOwnsDeviceManager) delete FDeviceManager;
  clearDeviceLists();
}

void KorvexImpl::clearDeviceLists() {
  deleteAll(FLogicalDevices);
  deleteAll(FPhysicalDevices);
  deleteAll(FVirtualDevices);
}

EResult KorvexImpl::refreshDevices() {
  if (scanning()) return resBusy;
  const EResult result = FDeviceManager->rescanDevices();
  if (result != resOK) return result;
  clearDeviceLists();
  Devices::DeviceManager& manager = *FDeviceManager;
  buildList(this, FLogicalDevices, [&] { return manager.logicalDeviceCount(); },
            [&](std::uint32_t i) { return manager.logicalDevice(i); });
  buildList(this, FPhysicalDevices, [&] { return manager.physicalDeviceCount(); },
            [&](std::uint32_t i) { return manager.physicalDevice(i); });
  buildList(this, FVirtualDevices, [&] { return manager.virtualDeviceCount(); },
            [&](std::uint32_t i) { return manager.virtualDevice(i); });
  return resOK;
}

EResult KorvexImpl::refreshVirtualDevices() {
  if (scanning()) return resBusy;
  deleteAll(FVirtualDevices);
  Devices::DeviceManager& manager = *FDeviceManager;
  buildList(this, FVirtualDevices, [&] { return manager.virtualDeviceCount(); },
            [&](std::uint32_t i) { return manager.virtualDevice(i); });
  return resOK;
}

Device* KorvexImpl::logicalDevice(std::uint32_t index) const { return wrapperAt(FLogicalDevices, index); }
Device* KorvexImpl::physicalDevice(std::uint32_t index) const { return wrapperAt(FPhysicalDevices, index); }
Device* KorvexImpl::virtualDevice(std::uint32_t index) const { return wrapperAt(FVirtualDevices, index); }

Device* KorvexImpl::findLogicalDevice(const char* identifier) const {
  return findWrapper(FLogicalDevices, identifier);
}
Device* KorvexImpl::findPhysicalDevice(const char* identifier) const {
  return findWrapper(FPhysicalDevices, identifier);
}
Device* KorvexImpl::findVirtualDevice(const char* identifier) const {
  return findWrapper(FVirtualDevices, identifier);
}

EResult KorvexImpl::addVirtualDevice(const char* path, std::uint32_t blockSize, std::uint64_t beginOffset,
                                     std::uint64_t endOffset) {
  if (scanning()) return resBusy;
  if (path == nullptr) return resInvalidParameter;
  return FDeviceManager->addVirtualDevice(path, beginOffset, endOffset, blockSize);
}

EResult KorvexImpl::addVirtualDevice(const std::wstring& path, std::uint32_t blockSize, std::uint64_t beginOffset,
                                     std::uint64_t endOffset) {
  if (scanning()) return resBusy;
  return addVirtualDevice(Utils::wideToUtf8(path).c_str(), blockSize, beginOffset, endOffset);
}

EResult KorvexImpl::removeVirtualDevice(const char* path) {
  if (scanning()) return resBusy;
  auto it = std::find_if(FVirtualDevices.begin(), FVirtualDevices.end(),
                         [&](VirtualDevice* wrapper) { return path && sameIdentifier(wrapper->identifier(), path); });
  if (it == FVirtualDevices.end()) return resNotFound;
  const EResult result = FDeviceManager->removeVirtualDevice(path);
  if (result == resOK) {
    delete *it;
    FVirtualDevices.erase(it);
  }
  return result;
}

EResult KorvexImpl::removeVirtualDevice(const std::wstring& path) {
  if (scanning()) return resBusy;
  return removeVirtualDevice(Utils::wideToUtf8(path).c_str());
}

bool KorvexImpl::isFileTypeEnabled(EFileType type) const {
  std::lock_guard<std::mutex> lock(FFileTypesMutex);
  return FEnabledFileTypes.count(type) != 0;
}

void KorvexImpl::setFileTypeEnabled(EFileType type, bool enabled) {
  std::lock_guard<std::mutex> lock(FFileTypesMutex);
  if (enabled)
    FEnabledFileTypes.insert(type);
  else
    FEnabledFileTypes.erase(type);
}

EResult KorvexImpl::setCacheMemoryLimit(std::uint32_t bytes) {
  if (scanning()) return resBusy;
  if (bytes < DeviceUtils::minimumCacheMemoryLimit) return resInvalidParameter;
  FSettings.FCacheMemoryLimit = bytes;
  return resOK;
}

EResult KorvexImpl::setScanRange(std::uint32_t virtualBlockSize, std::uint64_t nativeBeginBlock,
                                 std::uint64_t nativeEndBlock) {
  if (scanning()) return resBusy;
  if (virtualBlockSize == 0 && (nativeBeginBlock != 0 || nativeEndBlock != 0)) return resInvalidParameter;
  if (virtualBlockSize != 0 && nativeEndBlock != 0 && nativeBeginBlock >= nativeEndBlock)
    return resInvalidParameter;
  if (virtualBlockSize != 0 && nativeEndBlock == 0 && nativeBeginBlock != 0) return resInvalidParameter;
  FSettings.FVirtualBlockSize = virtualBlockSize;
  FSettings.FNativeBeginBlock = nativeBeginBlock;
  FSettings.FNativeEndBlock = nativeEndBlock;
  return resOK;
}

EResult KorvexImpl::setSectorOffsets(std::uint32_t beginOffset, std::uint32_t endOffset) {
  if (scanning()) return resBusy;
  if (beginOffset >= endOffset) return resInvalidParameter;
  FSettings.FSectorBeginOffset = beginOffset;
  FSettings.FSectorEndOffset = endOffset;
  return resOK;
}

EResult KorvexImpl::setScanMode(std::uint32_t mode) {
  if (scanning()) return resBusy;
  FSettings.FScanMode = mode;
  return resOK;
}

EResult KorvexImpl::setContentOverlapping(bool enabled) {
  if (scanning()) return resBusy;
  FSettings.FContentOverlapping = enabled;
  return resOK;
}

EResult KorvexImpl::setDeletedFilesOnly(bool enabled) {
  if (scanning()) return resBusy;
  FSettings.FDeletedFilesOnly = enabled;
  return resOK;
}

EResult KorvexImpl::setLayoutAnalysisLevel(std::uint32_t level) {
  if (scanning()) return resBusy;
  FSettings.FLayoutAnalysisLevel = level;
  return resOK;
}

EResult KorvexImpl::setFullLayoutSearchWhenNeeded(bool enabled, std::uint32_t seconds) {
  if (scanning()) return resBusy;
  FSettings.FFullLayoutSearchWhenNeeded = enabled;
  FSettings.FFullLayoutSearchSeconds = seconds;
  return resOK;
}

EResult KorvexImpl::setVolumeAnalysisLevel(std::uint32_t level) {
  if (scanning()) return resBusy;
  FSettings.FVolumeAnalysisLevel = level;
  return resOK;
}

EResult KorvexImpl::setMergedScan(bool enabled) {
  if (scanning()) return resBusy;
  FSettings.FMergedScan = enabled;
  return resOK;
}

EResult KorvexImpl::setNamedFileFilter(bool enabled) {
  if (scanning()) return resBusy;
  FSettings.FNamedFileFilter = enabled;
  return resOK;
}

void KorvexImpl::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FCacheMemoryLimit", FSettings.FCacheMemoryLimit);
  Log::logField(logger, "FIOLimit", FIOLimit.load());
  const std::shared_ptr<Scan> run = runningScan();
  Log::logField(logger, "FCurrentProgress", run != nullptr ? run->currentProgress() : 0);
  Log::logField(logger, "FCurrentProgressEnd", run != nullptr ? run->currentProgressEnd() : 0);
}

}  // namespace VX

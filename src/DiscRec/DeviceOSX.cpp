#include "DiscRec/DeviceOSX.h"

#include "DiscRec/FileSystemOSX.h"
#include "DiscRec/OSXUtils.h"
#include "Foundation/Log.h"

#include <sstream>
#include <stdexcept>

namespace DiscRec {

namespace {

constexpr std::uint64_t mediaRefreshIntervalMS = 400;

}  // namespace

const char* recordingStateName(ERecordingState state) {
  switch (state) {
    case Validating: return "Validating";
    case Formatting: return "Formatting";
    case Initializing: return "Initializing";
    case Calibrating: return "Calibrating";
    case Writing: return "Writing";
    case Finalizing: return "Finalizing";
    case Completed: return "Completed";
  }
  return "<Unknown>";
}

std::ostream& operator<<(std::ostream& out, const RecordingState& state) {
  return out << "State " << recordingStateName(state.state) << " Progress " << state.progress;
}

bool isAvailable() { return true; }

EMediaType mediaTypeFromPlatform(const std::string& name, bool& known) {
  static const struct {
    const char* name;
    EMediaType type;
  } table[] = {
      {MediaTypes::cdrom, Unsupported},         {MediaTypes::cdr, CDR},
      {MediaTypes::cdrw, CDRW},                 {MediaTypes::dvdrom, Unsupported},
      {MediaTypes::dvdram, DVDRAM},             {MediaTypes::dvdr, DVDDashR},
      {MediaTypes::dvdrw, DVDDashRW},           {MediaTypes::dvdPlusR, DVDPlusR},
      {MediaTypes::dvdPlusRDoubleLayer, DVDPlusRDualLayer}, {MediaTypes::dvdPlusRW, DVDPlusRW},
      {MediaTypes::unknown, Unsupported},
  };
  for (const auto& row : table)
    if (name == row.name) {
      known = true;
      return row.type;
    }
  known = false;
  return Unsupported;
}

bool recordingStateFromStatus(const std::string& status, ERecordingState& state) {
  static const struct {
    const char* name;
    ERecordingState state;
  } table[] = {
      {StatusStates::none, Initializing},       {StatusStates::preparing, Validating},
      {StatusStates::verifying, Validating},    {StatusStates::done, Completed},
      {StatusStates::failed, Completed},        {StatusStates::sessionOpen, Calibrating},
      {StatusStates::trackOpen, Calibrating},   {StatusStates::trackWrite, Writing},
      {StatusStates::trackClose, Finalizing},   {StatusStates::sessionClose, Finalizing},
      {StatusStates::finishing, Finalizing},    {StatusStates::erasing, Formatting},
  };
  for (const auto& row : table)
    if (status == row.name) {
      state = row.state;
      return true;
    }
  return false;
}

// ---- Device facade --------------------------------------------------------

const std::string& Device::id() const { return FImpl->id(); }
const std::string& Device::productID() const { return FImpl->productID(); }
const std::string& Device::vendorID() const { return FImpl->vendorID(); }
const std::string& Device::productRevision() const { return FImpl->productRevision(); }
const std::string& Device::volumeName() const { return FImpl->volumeName(); }
std::uint64_t Device::getVolumePathNameCount() const { return FImpl->getVolumePathNameCount(); }
const std::string& Device::getVolumePathName(std::uint64_t index) const { return FImpl->getVolumePathName(index); }
bool Device::isRecorder() const { return FImpl->isRecorder(); }
ErrorCodes::EResult Device::openTray() { return FImpl->openTray(); }
ErrorCodes::EResult Device::closeTray() { return FImpl->closeTray(); }
EMediaLoadState Device::getMediaLoadState() { return FImpl->getMediaLoadState(); }
EMediaType Device::getMediaType() { return FImpl->getMediaType(); }
std::int64_t Device::getMediaBlocksFree() { return FImpl->getMediaBlocksFree(); }
ErrorCodes::EResult Device::record(Image& image, RecordingEventHandler* handler) {
  return FImpl->record(image, handler);
}

// ---- Manager --------------------------------------------------------------

Manager::Manager() : FImpl(std::make_unique<ManagerImpl>(this)) {}
Manager::~Manager() = default;
void Manager::refresh() { FImpl->refresh(); }
std::int64_t Manager::getDeviceCount() const { return FImpl->getDeviceCount(); }
Device* Manager::device(std::int32_t index) const { return FImpl->device(index); }
Device* Manager::deviceById(const std::string& id) const { return FImpl->deviceById(id); }

void ManagerImpl::refresh() {
  FDevices.clear();
  for (const DeviceRef& ref : platform().copyDeviceArray()) FDevices.push_back(std::make_unique<DeviceImpl>(ref));
}

Device* ManagerImpl::device(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= FDevices.size())
    throw std::out_of_range("DiscRec::Manager::device: index " + std::to_string(index));
  return FDevices[static_cast<std::size_t>(index)]->theDevice();
}

Device* ManagerImpl::deviceById(const std::string& id) const {
  for (const auto& device : FDevices)
    if (device->id() == id) return device->theDevice();
  return nullptr;
}

// ---- DeviceImpl -----------------------------------------------------------

DeviceImpl::DeviceImpl(DeviceRef device) : FDevice(std::move(device)), FHandle(std::make_unique<Device>(this)) {
  // With no information dictionary, every identity value counts as unreadable.
  ValueRef info = platform().deviceCopyInfo(FDevice);
  if (!getDictionaryString(info, Keys::registryPath, FID)) {
    FIsRecorder = false;
    LOG_ERROR << "Could not get ID string";
  }
  if (!getDictionaryString(info, Keys::vendorName, FVendorID)) {
    FIsRecorder = false;
    LOG_ERROR << "Could not get VendorName from " << FID;
  }
  if (!getDictionaryString(info, Keys::productName, FProductID)) {
    FIsRecorder = false;
    LOG_ERROR << "Could not get ProductName from " << FID;
  }
  if (!getDictionaryString(info, Keys::firmwareRevision, FProductRevision)) {
    FIsRecorder = false;
    LOG_ERROR << "Could not get ProductRevision from " << FID;
  }
}

DeviceImpl::~DeviceImpl() = default;

void DeviceImpl::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FID", FID);
  Log::logField(logger, "FProductID", FProductID);
  Log::logField(logger, "FVendorID", FVendorID);
  Log::logField(logger, "FProductRevision", FProductRevision);
  Log::logField(logger, "FVolumeName", FVolumeName);
}

ErrorCodes::EResult DeviceImpl::openTray() {
  return platform().deviceOpenTray(FDevice) == 0 ? ErrorCodes::resOK : ErrorCodes::resBusy;
}

ErrorCodes::EResult DeviceImpl::closeTray() {
  return platform().deviceCloseTray(FDevice) == 0 ? ErrorCodes::resOK : ErrorCodes::resBusy;
}

EMediaLoadState DeviceImpl::getMediaLoadState() {
  refreshMediaInfo();
  return FMediaLoadState;
}

EMediaType DeviceImpl::getMediaType() {
  refreshMediaInfo();
  return FMediaType;
}

std::int64_t DeviceImpl::getMediaBlocksFree() {
  refreshMediaInfo();
  return FBlocksFree;
}

void DeviceImpl::refreshMediaInfo() {
  const std::uint64_t now = platform().nowMS();
  if (FLastMediaRefresh.getUnixTimeMS() != 0 && now < FLastMediaRefresh.getUnixTimeMS() + mediaRefreshIntervalMS)
    return;
  FLastMediaRefresh.setUnixTimeMS(now);
  ValueRef status = platform().deviceCopyStatus(FDevice);
  FMediaLoadState = NoMedia;
  FMediaType = Unsupported;
  FBlocksFree = 0;
  if (!status || status->typeId() != tidDictionary) return;
  ValueRef state = status->find(Keys::mediaState);
  if (!state) return;
  if (state->isString(Keys::mediaStatePresent))
    readMedium(status);
  else if (state->isString(Keys::mediaStateInTransition))
    FMediaLoadState = BecomingReady;
}

void DeviceImpl::readMedium(const ValueRef& status) {
  ValueRef media = status->find(Keys::mediaInfo);
  if (!media) {
    LOG_ERROR << "Could not get DeviceMediaInfo for " << FID;
    return;
  }
  if (media->typeId() != tidDictionary) {
    LOG_ERROR << "DeviceMediaInfo for " << FID << " is of invalid type";
    return;
  }
  ValueRef blank = media->find(Keys::mediaIsBlank);
  if (!blank) {
    LOG_ERROR << "Could not get DeviceMediaIsBlank for " << FID;
    return;
  }
  if (blank->typeId() != tidBoolean) {
    LOG_ERROR << "DeviceMediaIsBlank for " << FID << " is of invalid type";
    return;
  }
  FMediaLoadState = blank->booleanValue() ? LoadedBlank : LoadedNotBlank;
  ValueRef free = media->find(Keys::mediaBlocksFree);
  std::int64_t blocks = 0;
  if (!free) {
    LOG_ERROR << "Could not get DeviceMediaBlocksFree for " << FID;
    return;
  }
  if (free->typeId() != tidNumber) {
    LOG_ERROR << "DeviceMediaBlocksFree for " << FID << " is of invalid type";
    return;
  }
  if (!free->asInteger(blocks)) {
    LOG_ERROR << "DeviceMediaBlocksFree for " << FID << " is of invalid numeric type";
    return;
  }
  FBlocksFree = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(blocks)));
  ValueRef type = media->find(Keys::mediaType);
  if (!type) {
    LOG_ERROR << "Could not get DeviceMediaType for " << FID;
    return;
  }
  if (type->typeId() != tidString) {
    LOG_ERROR << "DeviceMediaType for " << FID << " is of invalid type";
    return;
  }
  std::string typeName;
  (void)getStringFromRef(type, typeName);  // a string: checked above
  bool known = false;
  FMediaType = mediaTypeFromPlatform(typeName, known);
  if (!known) LOG_WARNING << "Unhandled mediatype '" << typeName << "' for " << FID;
}

bool DeviceImpl::hasReservation() {
  ValueRef status = platform().deviceCopyStatus(FDevice);
  if (!status || status->typeId() != tidDictionary) return false;
  ValueRef state = status->find(Keys::mediaState);
  if (!state || !state->isString(Keys::mediaStatePresent)) return false;
  ValueRef media = status->find(Keys::mediaInfo);
  if (!media || media->typeId() != tidDictionary) return false;
  ValueRef reserved = media->find(Keys::mediaIsReserved);
  return reserved && reserved->typeId() == tidBoolean && reserved->booleanValue();
}

bool DeviceImpl::acquireReservation() {
  if (hasReservation()) return true;
  platform().deviceAcquireMediaReservation(FDevice);
  return hasReservation();
}

ErrorCodes::EResult DeviceImpl::record(Image& image, RecordingEventHandler* handler) {
  Platform& backend = platform();
  TrackRef track = image.impl()->getTrack();
  LOG_DEBUG << "DRTrackRef properties";
  dumpDictionary(backend.trackGetProperties(track), 0);
  if (!acquireReservation()) {
    LOG_ERROR << "Could not acquire media reservation";
    return ErrorCodes::resBusy;
  }
  // A burn that cannot be created or started never reports a final state:
  // answer at once rather than wait for it.
  BurnRef burn = backend.burnCreate(FDevice);
  if (!burn) {
    LOG_ERROR << "Could not create the burn";
    backend.deviceReleaseMediaReservation(FDevice);
    return ErrorCodes::resUnhandledOSError;
  }
  ValueRef properties = withEntry(backend.burnGetProperties(burn), Keys::burnVerifyDisc, Value::boolean(false));
  backend.burnSetProperties(burn, properties);
  LOG_DEBUG << "DRBurnRef properties";
  dumpDictionary(backend.burnGetProperties(burn), 0);

  FEventHandler = handler;
  FRecordingEnded = false;
  FRecordingResult = ErrorCodes::resUnhandledOSError;
  LOG_DEBUG << "Starting burn";
  ErrorCodes::EResult result = ErrorCodes::resUnhandledOSError;
  int started = backend.burnWriteLayout(burn, track);
  if (started != 0) {
    LOG_ERROR << "Could not start the burn: " << started;
  } else {
    LOG_DEBUG << "Entering RunLoop";
    backend.burnWait(burn, [this](const ValueRef& info) { return progressCB(info); });
    LOG_DEBUG << "RunLoop completed";
    // A wait that ends without Done or Failed is a burn that died silently.
    result = FRecordingEnded ? FRecordingResult : ErrorCodes::resUnhandledOSError;
  }
  FEventHandler = nullptr;
  backend.deviceReleaseMediaReservation(FDevice);
  return result;
}

bool DeviceImpl::progressCB(const ValueRef& info) {
  ValueRef stateValue = info ? info->find(Keys::statusState) : nullptr;
  if (!stateValue) return false;
  std::string status;
  if (stateValue->typeId() == tidString) (void)getStringFromRef(stateValue, status);  // a string: checked
  LOG_DEBUG << "Progress " << status;
  FRecordingState.progress = 0.0f;
  ValueRef percent = info->find(Keys::statusPercentComplete);
  double fraction = 0;
  if (percent && percent->asDouble(fraction)) FRecordingState.progress = static_cast<float>(fraction);
  ERecordingState mapped;
  bool stop = false;
  if (recordingStateFromStatus(status, mapped)) {
    FRecordingState.state = mapped;
    if (status == StatusStates::done || status == StatusStates::failed) {
      FRecordingResult = status == StatusStates::done ? ErrorCodes::resOK : ErrorCodes::resUnhandledOSError;
      FRecordingEnded = true;
      stop = true;
    }
  }
  if (FEventHandler) {
    std::ostringstream text;
    text << FRecordingState;
    LOG_DEBUG << "Call EventHandler " << text.str();
    FEventHandler->recordingStateChanged(FRecordingState);
  }
  return stop;
}

}  // namespace DiscRec

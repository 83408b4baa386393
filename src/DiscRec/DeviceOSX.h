#pragma once

// The platform side of the recorder facades.

#include "DiscRec/DiscRec.h"
#include "Foundation/SystemTime.h"
#include "discrec/DiscRecPlatform.h"

#include <memory>
#include <string>
#include <vector>

namespace Log {
class ObjectLogger;
}

namespace DiscRec {

// The media type a platform media-type name stands for; Unsupported (and
// `known` false) for a name the table does not hold.
EMediaType mediaTypeFromPlatform(const std::string& name, bool& known);
// The recording state a platform status state stands for; false when the
// table does not hold it.
[[nodiscard]] bool recordingStateFromStatus(const std::string& status, ERecordingState& state);

class DeviceImpl {
public:
  explicit DeviceImpl(DeviceRef device);
  ~DeviceImpl();
  DeviceImpl(const DeviceImpl&) = delete;
  DeviceImpl& operator=(const DeviceImpl&) = delete;

  Device* theDevice() const { return FHandle.get(); }
  const std::string& id() const { return FID; }
  const std::string& productID() const { return FProductID; }
  const std::string& vendorID() const { return FVendorID; }
  const std::string& productRevision() const { return FProductRevision; }
  const std::string& volumeName() const { return FVolumeName; }
  std::uint64_t getVolumePathNameCount() const { return FMountPoints.size(); }
  const std::string& getVolumePathName(std::uint64_t index) const { return FMountPoints.at(index); }
  bool isRecorder() const { return FIsRecorder; }
  ErrorCodes::EResult openTray();
  ErrorCodes::EResult closeTray();
  EMediaLoadState getMediaLoadState();
  EMediaType getMediaType();
  std::int64_t getMediaBlocksFree();
  ErrorCodes::EResult record(Image& image, RecordingEventHandler* handler);
  // One burn status notification; answers true when the recording has ended.
  [[nodiscard]] bool progressCB(const ValueRef& info);

  void log(Log::ObjectLogger& logger) const;

private:
  void refreshMediaInfo();
  void readMedium(const ValueRef& status);
  bool hasReservation();
  [[nodiscard]] bool acquireReservation();

  DeviceRef FDevice;
  std::unique_ptr<Device> FHandle;
  std::string FID, FProductID, FVendorID, FProductRevision, FVolumeName;
  std::vector<std::string> FMountPoints;
  bool FIsRecorder = true;
  Utils::SystemTime FLastMediaRefresh{std::uint64_t{0}};
  EMediaLoadState FMediaLoadState = NoMedia;
  EMediaType FMediaType = Unsupported;
  std::int32_t FBlocksFree = 0;
  ErrorCodes::EResult FRecordingResult = ErrorCodes::resOK;
  RecordingState FRecordingState;
  RecordingEventHandler* FEventHandler = nullptr;
  bool FRecordingEnded = false;
};

class ManagerImpl {
public:
  explicit ManagerImpl(Manager* owner) : FOwner(owner) {}
  void refresh();
  std::int64_t getDeviceCount() const { return static_cast<std::int64_t>(FDevices.size()); }
  Device* device(std::int32_t index) const;
  Device* deviceById(const std::string& id) const;

private:
  Manager* FOwner;
  std::vector<std::unique_ptr<DeviceImpl>> FDevices;
};

}  // namespace DiscRec

#pragma once

// What the rest of the program sees of disc recording: the recorders of the
// machine (`Manager`, `Device`), the state of their media and the recording
// of a prepared disc image. Platform-independent; the work is done by the
// implementation classes behind each facade.

#include "Foundation/ErrorCodes.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace DiscRec {

enum EMediaLoadState : std::int32_t {
  NoMedia,
  BecomingReady,
  InvalidMedia,
  DamagedMedia,
  UpsideDown,
  IncompatibleMedia,
  WriteProtected,
  SpeedMismatch,
  Busy,
  Locked,
  LoadedNotBlank,
  LoadedBlank,
  Unknown,
};

enum EMediaType : std::int32_t {
  Unsupported,
  CDR,
  CDRW,
  DVDRAM,
  DVDPlusR,
  DVDPlusRW,
  DVDPlusRDualLayer,
  DVDDashR,
  DVDDashRW,
  DVDDashRDualLayer,
  DVDPlusRWDualLayer,
  HDDVDR,
  HDDVDRAM,
  BDR,
  BDRE,
};

// "NoMedia" ... "Unknown", "CDR" ... "BDRE"; "<Unknown>" for any other value.
const char* loadStateName(EMediaLoadState state);
const char* mediaTypeName(EMediaType type);

enum ERecordingState : std::int32_t {
  Validating,
  Formatting,
  Initializing,
  Calibrating,
  Writing,
  Finalizing,
  Completed,
};

// "Validating" ... "Completed"; "<Unknown>" for any other value.
const char* recordingStateName(ERecordingState state);

struct RecordingState {
  ERecordingState state = Validating;
  float progress = 0.0f;  // fraction of the current platform operation
};

std::ostream& operator<<(std::ostream& out, const RecordingState& state);

class RecordingEventHandler {
public:
  virtual ~RecordingEventHandler() = default;
  virtual void recordingStateChanged(const RecordingState& state) = 0;
};

class Image;
class DeviceImpl;
class ManagerImpl;

// Whether disc recording can be used at all.
bool isAvailable();

// One disc device. Valid until its manager's next refresh; keep the id.
class Device {
public:
  explicit Device(DeviceImpl* impl) : FImpl(impl) {}
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  const std::string& id() const;
  const std::string& productID() const;
  const std::string& vendorID() const;
  const std::string& productRevision() const;
  const std::string& volumeName() const;
  std::uint64_t getVolumePathNameCount() const;
  const std::string& getVolumePathName(std::uint64_t index) const;  // std::out_of_range
  bool isRecorder() const;
  ErrorCodes::EResult openTray();
  ErrorCodes::EResult closeTray();
  EMediaLoadState getMediaLoadState();
  EMediaType getMediaType();
  std::int64_t getMediaBlocksFree();
  // Records the image; returns when the recording has ended.
  ErrorCodes::EResult record(Image& image, RecordingEventHandler* handler);

private:
  DeviceImpl* FImpl;
};

class Manager {
public:
  Manager();
  ~Manager();
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Rebuilds the list; every Device of the previous one is gone.
  void refresh();
  std::int64_t getDeviceCount() const;
  Device* device(std::int32_t index) const;  // std::out_of_range
  Device* deviceById(const std::string& id) const;

private:
  std::unique_ptr<ManagerImpl> FImpl;
};

}  // namespace DiscRec

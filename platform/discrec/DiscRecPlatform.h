#pragma once

// The operations of the machine's disc-recording service that the
// disc-recording core calls, and no others. A backend (a real one, or the
// in-memory fake) implements them; objects are shared handles, so retaining
// is copying a handle and releasing is dropping it.

#include "discrec/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace DiscRec {

namespace Keys {
// Device information.
inline constexpr const char* registryPath = "DRDeviceIORegistryEntryPath";
inline constexpr const char* vendorName = "DRDeviceVendorName";
inline constexpr const char* productName = "DRDeviceProductName";
inline constexpr const char* firmwareRevision = "DRDeviceFirmwareRevision";
// Device status.
inline constexpr const char* mediaState = "DRDeviceMediaState";
inline constexpr const char* mediaStatePresent = "DRDeviceMediaStateMediaPresent";
inline constexpr const char* mediaStateInTransition = "DRDeviceMediaStateInTransition";
inline constexpr const char* mediaStateNone = "DRDeviceMediaStateNone";
inline constexpr const char* mediaInfo = "DRDeviceMediaInfo";
inline constexpr const char* mediaIsBlank = "DRDeviceMediaIsBlank";
inline constexpr const char* mediaIsReserved = "DRDeviceMediaIsReserved";
inline constexpr const char* mediaBlocksFree = "DRDeviceMediaBlocksFree";
inline constexpr const char* mediaType = "DRDeviceMediaType";
// Burn and track properties.
inline constexpr const char* burnVerifyDisc = "DRBurnVerifyDisc";
inline constexpr const char* trackLength = "DRTrackLength";
// Burn status notifications.
inline constexpr const char* statusState = "DRStatusState";
inline constexpr const char* statusPercentComplete = "DRStatusPercentComplete";
}  // namespace Keys

namespace MediaTypes {
inline constexpr const char* cdrom = "DRDeviceMediaTypeCDROM";
inline constexpr const char* cdr = "DRDeviceMediaTypeCDR";
inline constexpr const char* cdrw = "DRDeviceMediaTypeCDRW";
inline constexpr const char* dvdrom = "DRDeviceMediaTypeDVDROM";
inline constexpr const char* dvdram = "DRDeviceMediaTypeDVDRAM";
inline constexpr const char* dvdr = "DRDeviceMediaTypeDVDR";
inline constexpr const char* dvdrw = "DRDeviceMediaTypeDVDRW";
inline constexpr const char* dvdPlusR = "DRDeviceMediaTypeDVDPlusR";
inline constexpr const char* dvdPlusRDoubleLayer = "DRDeviceMediaTypeDVDPlusRDoubleLayer";
inline constexpr const char* dvdPlusRW = "DRDeviceMediaTypeDVDPlusRW";
inline constexpr const char* unknown = "DRDeviceMediaTypeUnknown";
}  // namespace MediaTypes

namespace StatusStates {
inline constexpr const char* none = "DRStatusStateNone";
inline constexpr const char* preparing = "DRStatusStatePreparing";
inline constexpr const char* verifying = "DRStatusStateVerifying";
inline constexpr const char* done = "DRStatusStateDone";
inline constexpr const char* failed = "DRStatusStateFailed";
inline constexpr const char* sessionOpen = "DRStatusStateSessionOpen";
inline constexpr const char* trackOpen = "DRStatusStateTrackOpen";
inline constexpr const char* trackWrite = "DRStatusStateTrackWrite";
inline constexpr const char* trackClose = "DRStatusStateTrackClose";
inline constexpr const char* sessionClose = "DRStatusStateSessionClose";
inline constexpr const char* finishing = "DRStatusStateFinishing";
inline constexpr const char* erasing = "DRStatusStateErasing";
}  // namespace StatusStates

// File producer messages: four ASCII characters read big-endian.
namespace FileMessages {
inline constexpr std::uint32_t release = 0x62796520;        // 'bye '
inline constexpr std::uint32_t forkSize = 0x6673697a;       // 'fsiz'
inline constexpr std::uint32_t postBurn = 0x706f7374;       // 'post'
inline constexpr std::uint32_t preBurn = 0x70726520;        // 'pre '
inline constexpr std::uint32_t produceData = 0x70726f64;    // 'prod'
inline constexpr std::uint32_t verification = 0x76726679;   // 'vrfy'
}  // namespace FileMessages

// Parameter block of the fork-size message.
struct ForkSizeInfo {
  std::uint32_t fork;   // 0 is the data fork
  std::uint32_t query;  // estimate or actual
  std::uint64_t size;   // answer
};

// Parameter block of the produce-data message.
struct ProductionInfo {
  std::uint64_t requestedAddress;
  void* buffer;
  std::uint32_t requestedCount;
  std::uint32_t actualCount;  // answer
  std::uint32_t blockSize;
  std::uint32_t fork;
};

// Filesystem mask bits of a folder or file object.
inline constexpr std::uint32_t fsMaskISO9660 = 1;
inline constexpr std::uint32_t fsMaskJoliet = 2;

struct PlatformObject {
  virtual ~PlatformObject() = default;
};
using ObjectRef = std::shared_ptr<PlatformObject>;
using DeviceRef = ObjectRef;
using BurnRef = ObjectRef;
using TrackRef = ObjectRef;
using FolderRef = ObjectRef;
using FileRef = ObjectRef;

// Called while the disc is written, on threads of the backend's choosing.
using FileProducer = std::int32_t (*)(void* context, const FileRef& file, std::uint32_t message, void* parameters);

// Receives each status notification of a burn, on the thread that waits for
// it; answers true when the wait shall end.
using BurnStatusCallback = std::function<bool(const ValueRef& info)>;

class Platform {
public:
  virtual ~Platform() = default;

  // Devices.
  virtual std::vector<DeviceRef> copyDeviceArray() = 0;
  virtual ValueRef deviceCopyInfo(const DeviceRef& device) = 0;    // null when none
  virtual ValueRef deviceCopyStatus(const DeviceRef& device) = 0;  // null when none
  virtual int deviceOpenTray(const DeviceRef& device) = 0;         // 0 on success
  virtual int deviceCloseTray(const DeviceRef& device) = 0;
  virtual void deviceAcquireMediaReservation(const DeviceRef& device) = 0;
  virtual void deviceReleaseMediaReservation(const DeviceRef& device) = 0;
  // Milliseconds since 1970; a backend may stand in a clock of its own.
  virtual std::uint64_t nowMS() = 0;

  // Burning: create, properties, start, then wait for the status
  // notifications. `burnWriteLayout` answers 0 when the burn started;
  // `burnWait` delivers the notifications on the calling thread and returns
  // when the callback asks so, or when the burn has nothing more to report.
  virtual BurnRef burnCreate(const DeviceRef& device) = 0;  // null when refused
  virtual ValueRef burnGetProperties(const BurnRef& burn) = 0;
  virtual void burnSetProperties(const BurnRef& burn, const ValueRef& properties) = 0;
  virtual int burnWriteLayout(const BurnRef& burn, const TrackRef& track) = 0;
  virtual void burnWait(const BurnRef& burn, const BurnStatusCallback& callback) = 0;

  // Content.
  virtual FolderRef folderCreateVirtual(const std::string& name) = 0;
  virtual FileRef fileCreateVirtual(const std::string& name, FileProducer producer, void* context) = 0;
  virtual void setFilesystemMask(const ObjectRef& object, std::uint32_t mask) = 0;
  virtual void folderAddChild(const FolderRef& parent, const ObjectRef& child) = 0;
  virtual void folderRemoveChild(const FolderRef& parent, const ObjectRef& child) = 0;
  virtual TrackRef filesystemTrackCreate(const FolderRef& root) = 0;
  virtual ValueRef trackGetProperties(const TrackRef& track) = 0;
};

// The backend in use; an empty fake (no devices) until one is installed.
Platform& platform();
// Installs a backend; answers the one it replaces.
std::shared_ptr<Platform> setPlatform(std::shared_ptr<Platform> backend);

}  // namespace DiscRec

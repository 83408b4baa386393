#pragma once

// The disc-recording service over libburn and libisofs: the machine's
// CD/DVD writers, their media, tray and reservation (the drive grab), and
// the burn of an ISO 9660 + Joliet image of the virtual folders and files,
// whose progress is polled and reported as status notifications.
//
// The drives are a parameter. The default list is the machine's sr* drives;
// tests pass libburn "stdio:/path" pseudo-drives, which write the disc into a
// file. A pseudo-drive's medium counts as blank while its file is missing or
// empty, and such a file is never overwritten.

#include "discrec/DiscRecPlatform.h"
#include "linux/discrec/SysfsRecorders.h"

#include <mutex>
#include <string>
#include <vector>

namespace DiscRec {

namespace LibBurn {
struct DriveState;
}

class LibBurnDiscRec : public Platform {
public:
  // The recorders of /sys.
  LibBurnDiscRec();
  explicit LibBurnDiscRec(std::vector<LibBurn::RecorderSpec> recorders);
  ~LibBurnDiscRec() override;
  LibBurnDiscRec(const LibBurnDiscRec&) = delete;
  LibBurnDiscRec& operator=(const LibBurnDiscRec&) = delete;

  std::vector<DeviceRef> copyDeviceArray() override;
  ValueRef deviceCopyInfo(const DeviceRef& device) override;
  ValueRef deviceCopyStatus(const DeviceRef& device) override;
  int deviceOpenTray(const DeviceRef& device) override;
  int deviceCloseTray(const DeviceRef& device) override;
  void deviceAcquireMediaReservation(const DeviceRef& device) override;
  void deviceReleaseMediaReservation(const DeviceRef& device) override;
  std::uint64_t nowMS() override;

  BurnRef burnCreate(const DeviceRef& device) override;
  ValueRef burnGetProperties(const BurnRef& burn) override;
  void burnSetProperties(const BurnRef& burn, const ValueRef& properties) override;
  int burnWriteLayout(const BurnRef& burn, const TrackRef& track) override;
  void burnWait(const BurnRef& burn, const BurnStatusCallback& callback) override;

  FolderRef folderCreateVirtual(const std::string& name) override;
  FileRef fileCreateVirtual(const std::string& name, FileProducer producer, void* context) override;
  void setFilesystemMask(const ObjectRef& object, std::uint32_t mask) override;
  void folderAddChild(const FolderRef& parent, const ObjectRef& child) override;
  void folderRemoveChild(const FolderRef& parent, const ObjectRef& child) override;
  TrackRef filesystemTrackCreate(const FolderRef& root) override;
  ValueRef trackGetProperties(const TrackRef& track) override;

private:
  LibBurn::DriveState* driveOf(const DeviceRef& device);

  std::mutex FMutex;  // the drives' grab state
  std::vector<std::unique_ptr<LibBurn::DriveState>> FDrives;
  std::vector<DeviceRef> FDevices;
};

}  // namespace DiscRec

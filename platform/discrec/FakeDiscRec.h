#pragma once

// An in-memory disc-recording backend: scripted recorders and media, and a
// burn that pulls every file's bytes through its producer into a disc kept
// in memory. It stands in where no recording service is available and lets
// the layers above be exercised without a drive.

#include "discrec/DiscRecPlatform.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace DiscRec {

class FakeDiscRec : public Platform {
public:
  struct Recorder {
    ValueRef info;    // the information dictionary; null for none
    ValueRef status;  // the status dictionary; null for none
    int trayResult = 0;
    bool reservable = true;
    bool reserved = false;
    bool refuseBurnCreate = false;
    bool refuseStart = false;     // burnWriteLayout answers a failure
    bool silentBurn = false;      // started, but never reports a final state
    bool failBurn = false;        // reports Failed at the end
    // Files burned by the last burn: disc path ("/"-joined) → bytes.
    std::map<std::string, std::vector<std::uint8_t>> disc;
    int statusReads = 0;
    int reservationRequests = 0;
    int burnsCreated = 0;
    int trayOpenings = 0;
  };

  // Adds a recorder; answers its index.
  std::size_t addRecorder(Recorder recorder);
  Recorder& recorder(std::size_t index);
  void setNowMS(std::uint64_t now) { FNow = now; }
  // Every folder attach/detach, as "add parent/child" or "remove parent/child".
  std::vector<std::string> journal() const;
  std::size_t liveObjects() const;

  std::vector<DeviceRef> copyDeviceArray() override;
  ValueRef deviceCopyInfo(const DeviceRef& device) override;
  ValueRef deviceCopyStatus(const DeviceRef& device) override;
  int deviceOpenTray(const DeviceRef& device) override;
  int deviceCloseTray(const DeviceRef& device) override;
  void deviceAcquireMediaReservation(const DeviceRef& device) override;
  void deviceReleaseMediaReservation(const DeviceRef& device) override;
  // The injected clock, or the real one until a time is set.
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

  struct Node;

private:
  Recorder* recorderOf(const DeviceRef& device);
  ValueRef withReserved(const ValueRef& status, bool reserved) const;

  mutable std::mutex FMutex;
  std::vector<Recorder> FRecorders;
  std::vector<DeviceRef> FDevices;
  std::uint64_t FNow = 0;
  std::vector<std::string> FJournal;
};

}  // namespace DiscRec

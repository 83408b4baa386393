#pragma once

#include "Recovery/ScanSuspendReason.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace FileInf {
class FileInformation;
}
namespace VX {
class Device;
}

namespace VXApp {

class ScanResult;
class ScanResultItem;

// One scan as its driver (the Scan page's scan controller) runs it: start,
// pause, resume, cancel, and the thread's state. The application controller
// implements it. GUI thread only.
class ScanRunModel {
 public:
  // Never null once the controller is initialised; outlives the scan.
  virtual ScanResult* scanResult() const = 0;
  virtual void setScanMode(int mode) = 0;
  // The brand and the categories become the engine's enabled file types.
  virtual void applyFileTypeSelection() = 0;
  virtual void startScan() = 0;
  virtual void pauseScan() = 0;
  virtual void resumeScan() = 0;
  virtual void cancelScan() = 0;
  // A scan thread exists (running, or ended and not yet collected).
  virtual bool isScanning() const = 0;
  virtual bool isScanSuspended() const = 0;
  virtual EScanSuspendReason scanSuspendReason() const = 0;
  virtual float scanProgress() const = 0;

 protected:
  ~ScanRunModel() = default;
};

// What the Scan page shows besides the run: the progress line's figures and
// the selected file's information. The application controller implements it
// (see VXBaseController for each figure's meaning). GUI thread only.
class ScanPageModel : public ScanRunModel {
 public:
  virtual std::uint32_t scanBPSNow() const = 0;
  virtual std::uint32_t scanBPSTotal() const = 0;
  virtual std::uint64_t scanErrorBlocks() const = 0;
  virtual std::string scanBadSectorMapRefusal() const = 0;
  virtual std::uint64_t scanLostFoldersStoppedAt() const = 0;
  virtual bool scanEndedByWriteFailure() const = 0;
  virtual bool scanReachedOutputBound() const = 0;
  // Null when the stored device has gone.
  virtual VX::Device* selectedDevice() const = 0;
  // (label, value) rows, appended: the file's meta information, and where a
  // file a file system names came from (none for files found by content).
  virtual void metaInfo(const FileInf::FileInformation& info,
                        std::vector<std::pair<std::wstring, std::wstring>>& lines) = 0;
  virtual void originInfo(const ScanResultItem& item, std::vector<std::pair<std::wstring, std::wstring>>& lines) = 0;

 protected:
  ~ScanPageModel() = default;
};

}  // namespace VXApp

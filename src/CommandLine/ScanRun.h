#pragma once

#include "Engine/UnreadableReport.h"
#include "Foundation/ErrorCodes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace VX {
class Korvex;
}

namespace CommandLine {

class FoundFileHandler;

// Why a run did not scan.
enum class ERunRefusal {
  none,
  source,          // not a readable regular file or block device
  outputOnDevice,  // the output folder lies on the device to be scanned
  outputFolder,    // the output folder cannot be made or written in
};

struct ScanRunOutcome {
  ERunRefusal FRefusal = ERunRefusal::none;
  std::string FProblem;  // with a refusal: what to tell the user
  // The engine's answer; resOK also when nothing was scanned (an empty file).
  ErrorCodes::EResult FResult = ErrorCodes::resOK;
  double FSeconds = 0;
  std::uint64_t FDeviceBytes = 0;
  std::uint32_t FBlockSize = 512;
  // The sectors that could not be read (in blocks of FBlockSize).
  std::vector<VX::UnreadableRange> FUnreadable;
};

// One scan of `source` (an image file or a block device) by an engine set up
// through applyScanOptions, every found file handed to `handler` (which
// writes it into `folder`; "" writes nothing). In this order, each refusal
// before anything is written: an output folder on the block device to be
// scanned is refused before either is opened or made (found files written
// there would overwrite the deleted ones still to be found); the unfinished
// files a killed run left in the folder are removed; the source is checked
// and opened; the folder is made; the device is asked whether the folder lies
// on it. An empty image file holds nothing to find and is not scanned. A stop
// signal that arrived before the scan keeps it from starting. `beforeScan`
// (when set) is called right before the scan, with the device's size and
// block size filled in: the report begins there.
[[nodiscard]] ScanRunOutcome runScan(VX::Korvex& engine, const std::string& source, const std::string& folder,
                                     FoundFileHandler& handler, const std::atomic<int>& stopSignal,
                                     const std::function<void(const ScanRunOutcome&)>& beforeScan = {});

}  // namespace CommandLine

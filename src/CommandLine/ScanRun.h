#pragma once

#include "CommandLine/ReportFile.h"
#include "Engine/UnreadableReport.h"
#include "Foundation/ErrorCodes.h"
#include "Recovery/OutputFolderLock.h"
#include "linux/SourceBacking.h"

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
  outputOnDevice,  // the output folder is the source or lies on it, or on a file system it backs
  outputFolder,    // the output folder cannot be made or written in
  folderInUse,     // another run writes into the output folder
  report,          // the report path is taken, is the source or lies on it, or cannot be made
};

// Where a run writes besides the found files.
struct ScanRunSetup {
  // The report file to make before the scan; "" makes none.
  std::string FReportPath;
  // The user named it: a file there is refused, not given a new name.
  bool FReportNamed = false;
  // The time (ISO 8601, UTC) with which reports that killed runs left open
  // beside the report path are closed before it is made; "" closes none.
  std::string FMendTime;
  // Where the check of the source's backing reads sysfs and the mount table.
  Platform::BackingRoots FRoots;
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
  // Held for as long as the outcome lives: keep it until the report is written.
  VXApp::OutputFolderLock FLock;
  // Made (not yet begun) when FReportPath was given and no refusal came.
  ReportFile FReport;
};

// One scan of `source` (an image file or a block device) by an engine set up
// through applyScanOptions, every found file handed to `handler` (which
// writes it into `folder`; "" writes nothing). In this order, each refusal
// before anything is written: the source is checked (a readable regular file
// or block device); an output folder or report path that is the source, or
// lies on a file system backed by it (the source device, its partitions, a
// loop device over it, see Platform::SourceBacking), is refused before either
// is made (found files written there would overwrite the deleted ones still
// to be found, and change the evidence); the source is opened as a device;
// the folder is made; the device is asked whether the folder lies on it; the
// folder is locked against a second run; the unfinished files a killed run
// left there are removed (those marked as ours only); the reports killed
// runs left open beside the report path are closed (mendUnfinishedReports);
// the report file is made. An empty image file holds nothing to find and is
// not scanned. A stop signal that arrived before the scan keeps it from
// starting. `beforeScan` (when set) is called right before the scan, with
// the device's size and block size filled in: the report begins there. A
// bad-sector map beside the image that the scan did not use is told on
// stderr, with why; the handler marks the records of files that hold
// unreadable sectors.
[[nodiscard]] ScanRunOutcome runScan(VX::Korvex& engine, const std::string& source, const std::string& folder,
                                     FoundFileHandler& handler, const std::atomic<int>& stopSignal,
                                     const ScanRunSetup& setup = ScanRunSetup(),
                                     const std::function<void(ScanRunOutcome&)>& beforeScan = {});

}  // namespace CommandLine

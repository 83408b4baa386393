#include "CommandLine/ScanRun.h"

#include "CommandLine/FoundFileHandler.h"
#include "CommandLine/OutputFolder.h"
#include "Engine/Device.h"
#include "Engine/Korvex.h"
#include "Recovery/LeftoverFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

namespace CommandLine {

namespace {

// "" when `path` may be written, else why not.
std::string onSourceProblem(const Platform::SourceBacking& backing, const std::string& path,
                            const std::string& source) {
  const Platform::SourceBacking::Verdict verdict = backing.check(path);
  if (!verdict.FOnSource) return {};
  if (verdict.FIsSource) return path + " is the source " + source + ": refusing to write there";
  if (!verdict.FThrough.empty())
    return path + " lies on " + verdict.FThrough + ", which is backed by " + source + ": refusing to write there";
  return path + " lies on the scanned device: refusing to write there";
}

// The output folder first, then the report path: none when both may be written.
std::pair<ERunRefusal, std::string> onSourceRefusal(const struct stat& status, const std::string& source,
                                                    const std::string& folder, const ScanRunSetup& setup) {
  const Platform::SourceBacking backing(status, setup.FRoots);
  if (!folder.empty())
    if (std::string problem = onSourceProblem(backing, folder, source); !problem.empty())
      return {ERunRefusal::outputOnDevice, std::move(problem)};
  if (!setup.FReportPath.empty())
    if (std::string problem = onSourceProblem(backing, setup.FReportPath, source); !problem.empty())
      return {ERunRefusal::report, std::move(problem)};
  return {ERunRefusal::none, {}};
}

}  // namespace

ScanRunOutcome runScan(VX::Korvex& engine, const std::string& source, const std::string& folder,
                       FoundFileHandler& handler, const std::atomic<int>& stopSignal, const ScanRunSetup& setup,
                       const std::function<void(ScanRunOutcome&)>& beforeScan) {
  ScanRunOutcome outcome;
  const auto refuse = [&outcome](ERunRefusal refusal, std::string problem) {
    outcome.FRefusal = refusal;
    outcome.FProblem = std::move(problem);
    outcome.FLock.release();
    outcome.FReport = ReportFile();
    return std::move(outcome);
  };
  // Judged before the source is even opened (a disk's node may refuse an
  // open), then again on what was opened.
  struct stat named {};
  if (::stat(source.c_str(), &named) == 0)
    if (auto [refusal, problem] = onSourceRefusal(named, source, folder, setup); refusal != ERunRefusal::none)
      return refuse(refusal, std::move(problem));
  const SourceCheck check = checkSource(source);
  if (!check.FUsable) return refuse(ERunRefusal::source, check.FProblem);
  if (check.FStatus.st_dev != named.st_dev || check.FStatus.st_ino != named.st_ino)
    if (auto [refusal, problem] = onSourceRefusal(check.FStatus, source, folder, setup); refusal != ERunRefusal::none)
      return refuse(refusal, std::move(problem));
  // Told now rather than after the scan; the report's own open below (O_EXCL)
  // is what guarantees it.
  struct stat existing {};
  if (setup.FReportNamed && ::lstat(setup.FReportPath.c_str(), &existing) == 0)
    return refuse(ERunRefusal::report, setup.FReportPath + " exists: refusing to replace it with the report");
  if (setup.FReportNamed) {
    const std::size_t slash = setup.FReportPath.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : setup.FReportPath.substr(0, slash);
    if (::access(parent.c_str(), W_OK | X_OK) != 0)
      return refuse(ERunRefusal::report, "cannot create " + setup.FReportPath + ": " + std::strerror(errno));
  }
  VX::Device* device = nullptr;
  if (!check.FRegularFile || check.FFileSize != 0) {
    ErrorCodes::EResult result = engine.addVirtualDevice(source.c_str(), 512, 0, 0);
    // Only the image is scanned: looking for the system's disks and volumes
    // (sysfs, a thousand system calls) would only list them.
    if (result == ErrorCodes::resOK) result = engine.refreshVirtualDevices();
    device = engine.virtualDeviceCount() > 0 ? engine.virtualDevice(0) : nullptr;
    if (result != ErrorCodes::resOK)
      return refuse(ERunRefusal::source,
                    "cannot open " + source + " as a device: " + ErrorCodes::resultAsString(result));
    if (device == nullptr || !device->ready())
      return refuse(ERunRefusal::source, "cannot open " + source + " as a device: it cannot be read");
  }
  if (!folder.empty()) {
    if (std::string problem = prepareOutputFolder(folder); !problem.empty())
      return refuse(ERunRefusal::outputFolder, std::move(problem));
    if (device != nullptr && device->isFileOnDevice(folder.c_str()))
      return refuse(ERunRefusal::outputOnDevice, folder + " lies on the scanned device: refusing to write there");
    std::string problem;
    switch (outcome.FLock.acquire(folder, problem)) {
      case VXApp::OutputFolderLock::EResult::locked: break;
      case VXApp::OutputFolderLock::EResult::busy:
        return refuse(ERunRefusal::folderInUse, "another run is writing into " + folder +
                                                    ": wait until it ends, or choose another folder");
      case VXApp::OutputFolderLock::EResult::failed: return refuse(ERunRefusal::outputFolder, std::move(problem));
    }
    // A killed run left its file in hand under a temporary name: gone now,
    // when it carries our mark and no live run holds it.
    const VXApp::LeftoverCount leftovers = VXApp::removeLeftoverPartFiles(folder);
    if (leftovers.FRemoved > 0)
      std::fprintf(stderr, "removed %zu unfinished file%s of an earlier run\n", leftovers.FRemoved,
                   leftovers.FRemoved == 1 ? "" : "s");
    if (leftovers.FKept > 0)
      std::fprintf(stderr, "left %zu file%s named like unfinished files in place: not marked as ours\n",
                   leftovers.FKept, leftovers.FKept == 1 ? "" : "s");
  }
  if (!setup.FReportPath.empty()) {
    // Reports that killed runs left open are closed before this one is made
    // beside them.
    if (!setup.FMendTime.empty())
      if (const std::size_t mended = mendUnfinishedReports(setup.FReportPath, setup.FMendTime, source); mended > 0)
        std::fprintf(stderr, "closed %zu unfinished report%s of an earlier run\n", mended, mended == 1 ? "" : "s");
    if (std::string problem = outcome.FReport.open(setup.FReportPath, setup.FReportNamed); !problem.empty())
      return refuse(ERunRefusal::report, std::move(problem));
  }
  if (device == nullptr || stopSignal != 0) return outcome;
  outcome.FBlockSize = device->blockSize();
  outcome.FDeviceBytes = check.FRegularFile ? check.FFileSize : device->blockCount() * device->blockSize();
  if (beforeScan) beforeScan(outcome);
  engine.setEventHandler(&handler);
  handler.markUnreadable(engine);
  const auto start = std::chrono::steady_clock::now();
  outcome.FResult = engine.scan(device);
  outcome.FSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  engine.setEventHandler(nullptr);
  outcome.FUnreadable = engine.getUnreadableRanges();
  if (const VX::BadSectorMapReport map = engine.badSectorMapReport(); map.refused())
    std::fprintf(stderr, "vx5-recover: the bad-sector map %s is not used: %s; %s is read as it is\n",
                 map.path.c_str(), map.detail.c_str(), source.c_str());
  return outcome;
}

}  // namespace CommandLine

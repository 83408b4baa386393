#include "CommandLine/ScanRun.h"

#include "CommandLine/FoundFileHandler.h"
#include "CommandLine/OutputFolder.h"
#include "Engine/Device.h"
#include "Engine/Korvex.h"
#include "Recovery/LeftoverFiles.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>

namespace CommandLine {

ScanRunOutcome runScan(VX::Korvex& engine, const std::string& source, const std::string& folder,
                       FoundFileHandler& handler, const std::atomic<int>& stopSignal,
                       const std::function<void(const ScanRunOutcome&)>& beforeScan) {
  ScanRunOutcome outcome;
  const auto refuse = [&outcome](ERunRefusal refusal, std::string problem) {
    outcome.FRefusal = refusal;
    outcome.FProblem = std::move(problem);
    return outcome;
  };
  const std::string onDevice = folder + " lies on the scanned device: refusing to write there";
  struct stat sourceStatus {};
  if (!folder.empty() && ::stat(source.c_str(), &sourceStatus) == 0 && S_ISBLK(sourceStatus.st_mode) &&
      folderOnBlockDevice(folder, sourceStatus.st_rdev))
    return refuse(ERunRefusal::outputOnDevice, onDevice);
  // A killed run left its file in hand under a temporary name: gone now.
  if (!folder.empty()) {
    if (const std::size_t removed = VXApp::removeLeftoverPartFiles(folder); removed > 0)
      std::fprintf(stderr, "removed %zu unfinished file%s of an earlier run\n", removed, removed == 1 ? "" : "s");
  }
  const SourceCheck check = checkSource(source);
  if (!check.FUsable) return refuse(ERunRefusal::source, check.FProblem);
  VX::Device* device = nullptr;
  if (!check.FRegularFile || check.FFileSize != 0) {
    ErrorCodes::EResult result = engine.addVirtualDevice(source.c_str(), 512, 0, 0);
    if (result == ErrorCodes::resOK) result = engine.refreshDevices();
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
    if (device != nullptr && device->isFileOnDevice(folder.c_str())) return refuse(ERunRefusal::outputOnDevice, onDevice);
  }
  if (device == nullptr || stopSignal != 0) return outcome;
  outcome.FBlockSize = device->blockSize();
  outcome.FDeviceBytes = check.FRegularFile ? check.FFileSize : device->blockCount() * device->blockSize();
  if (beforeScan) beforeScan(outcome);
  engine.setEventHandler(&handler);
  const auto start = std::chrono::steady_clock::now();
  outcome.FResult = engine.scan(device);
  outcome.FSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  engine.setEventHandler(nullptr);
  outcome.FUnreadable = engine.getUnreadableRanges();
  return outcome;
}

}  // namespace CommandLine

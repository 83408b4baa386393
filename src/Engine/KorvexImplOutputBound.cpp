// The bound on what one scan writes, shared by the content and the
// file-system scan (Engine/OutputBound.h).
#include "Engine/EventHandler.h"
#include "Engine/KorvexImpl.h"
#include "Foundation/Log.h"

namespace VX {

bool KorvexImpl::admitOutput(std::uint64_t size) {
  const bool reachedBefore = FRun->FOutputBudget.report().reached();
  if (FRun->FOutputBudget.take(size)) return true;
  if (reachedBefore) return false;
  const OutputBoundReport report = FRun->FOutputBudget.report();
  LOG_WARNING << "The files found so far write " << report.keptBytes << " bytes; one of " << size
              << " bytes would pass the most this scan writes, " << report.bound << " bytes (the device's "
              << report.deviceBytes << " and " << (outputBoundExtra >> 20)
              << " MiB): it and every later file that does not fit are skipped";
  if (notifyHandler("handleOutputBoundEvent", [&](EventHandler& h) { return h.handleOutputBoundEvent(report); }) ==
      EScanAnswer::Cancel)
    (void)cancelScan();  // the scan runs here, so the cancel is taken
  return false;
}

void KorvexImpl::finishOutputBound() {
  const OutputBoundReport report = FRun->FOutputBudget.report();
  {
    std::lock_guard<std::mutex> lock(FOutputBoundMutex);
    FLastOutputBound = report;
  }
  if (!report.reached()) return;
  LOG_WARNING << "The files found would write " << report.foundBytes << " bytes, more than the " << report.bound
              << " this scan may write (the device's " << report.deviceBytes << " and " << (outputBoundExtra >> 20)
              << " MiB): " << report.skippedFiles << " files of "
              << report.skippedBytes << " bytes were skipped";
}

OutputBoundReport KorvexImpl::outputBoundReport() const {
  std::lock_guard<std::mutex> lock(FOutputBoundMutex);
  return FLastOutputBound;
}

}  // namespace VX

// A scan's reporting: the read cache's reports, throttled progress with byte
// rates, the requests the writer thread hands back, and the bound on what
// the scan writes (Engine/OutputBound.h).
#include "Engine/Scan.h"

#include "Engine/EventHandler.h"
#include "Engine/FileWriter.h"
#include "Engine/RecoveredFileInfo.h"
#include "Engine/WriterThread.h"
#include "Foundation/Log.h"
#include "Foundation/MutexLock.h"
#include "Foundation/Sleep.h"

#include <exception>

namespace VX {

using namespace ErrorCodes;

namespace {

constexpr std::uint64_t reportIntervalMS = 500;

// Milliseconds from `since` to `now`; 0 when the clock has been set back.
std::uint64_t elapsedMS(const Utils::SystemTime& now, const Utils::SystemTime& since) {
  const std::uint64_t a = now.getUnixTimeMS();
  const std::uint64_t b = since.getUnixTimeMS();
  return a > b ? a - b : 0;
}

// Bytes per second; 0 when no time has passed (nothing sensible to divide by).
std::uint64_t bytesPerSecond(std::uint64_t bytes, std::uint64_t milliseconds) {
  if (milliseconds == 0) return 0;
  return static_cast<std::uint64_t>(static_cast<unsigned __int128>(bytes) * 1000 / milliseconds);
}

}  // namespace

EScanAnswer Scan::notifyHandler(const char* event, const std::function<EScanAnswer(EventHandler&)>& call) {
  EventHandler* handler = FHost.getEventHandler();
  if (handler == nullptr) return EScanAnswer::Continue;
  try {
    return call(*handler);
  } catch (const std::exception& e) {
    LOG_ERROR << "Event handler failed in " << event << ": " << e.what();
  } catch (...) {
    LOG_ERROR << "Event handler failed in " << event;
  }
  return EScanAnswer::Cancel;
}

void Scan::tellHandler(const char* event, const std::function<void(EventHandler&)>& call) {
  // A throw was logged by notifyHandler; these callbacks have no say in the scan.
  const EScanAnswer told = notifyHandler(event, [&](EventHandler& h) {
    call(h);
    return EScanAnswer::Continue;
  });
  (void)told;
}

void Scan::handleReadCompletion(std::uint64_t firstBlock, std::uint32_t blockCount) {
  std::lock_guard<std::mutex> reports(FCacheReportMutex);
  tellNewDefects();
  {
    Threads::MutexLock lock(FProgressMutex);
    const std::uint64_t bytes = std::uint64_t{blockCount} * FBlockSize;
    FBytesRead += bytes;
    FBytesReadSinceReport += bytes;
  }
  if (notifyHandler("handleReadCompletedEvent", [&](EventHandler& h) {
        return h.handleReadCompletedEvent(firstBlock, blockCount);
      }) == EScanAnswer::Cancel)
    (void)cancel();  // resInactive once the scan is over: nothing to stop
}

void Scan::handleDefect(EResult result, std::uint64_t firstBlock, std::uint32_t blockCount) {
  std::lock_guard<std::mutex> reports(FCacheReportMutex);
  if (notifyHandler("handleDefectEvent", [&](EventHandler& h) {
        return h.handleDefectEvent(firstBlock, blockCount);
      }) == EScanAnswer::Cancel)
    (void)cancel();  // resInactive once the scan is over: nothing to stop
  // A device that stopped answering ends the scan; any other failed read only
  // costs the blocks it covers.
  if (result == resNotReady) {
    FFailureResult.store(resNotReady);
    FFailed = true;
  }
}

void Scan::restartRateClock() {
  Threads::MutexLock lock(FProgressMutex);
  FStartTime.setToCurrent();
  FLastReportTime = FStartTime;
  FForceReport = false;
  FBytesRead = 0;
  FBytesReadSinceReport = 0;
}

void Scan::updateProgress(std::uint64_t position, std::uint64_t end) {
  FCurrentProgress = position;
  FCurrentProgressEnd = end;
  reportProgress();
}

void Scan::reportProgress() {
  Utils::SystemTime now(true);
  std::uint64_t rateNow = 0;
  std::uint64_t rateTotal = 0;
  {
    Threads::MutexLock lock(FProgressMutex);
    // Unsigned on purpose: a clock set back makes the difference huge and
    // sends the event rather than holding events back until it catches up.
    if (!FForceReport && now.getUnixTimeMS() - FLastReportTime.getUnixTimeMS() <= reportIntervalMS) return;
    rateTotal = bytesPerSecond(FBytesRead, elapsedMS(now, FStartTime));
    rateNow = bytesPerSecond(FBytesReadSinceReport, elapsedMS(now, FLastReportTime));
    FLastReportTime = now;
    FBytesReadSinceReport = 0;
    FForceReport = false;
  }
  const std::uint64_t position = FProgressOffset + FCurrentProgress;
  const std::uint64_t end = FProgressOffset + FCurrentProgressEnd;
  if (notifyHandler("handleProgressEvent", [&](EventHandler& h) {
        return h.handleProgressEvent(position, end, rateNow, rateTotal);
      }) == EScanAnswer::Cancel)
    (void)cancel();  // resInactive once the scan is over: nothing to stop
}

void Scan::standInPause() {
  FHost.notePauseCheck();
  Utils::sleepMS(100);
  collectCompletedRequests();
}

void Scan::collectCompletedRequests() {
  // Runs after every block: with nothing outstanding it must cost no more
  // than one load.
  if (FWriterThread->requestCount() == 0) return;
  RecoveredFileInfo* info = nullptr;
  FileWriter* writer = nullptr;
  bool canceled = false;
  EResult writeError = resOK;
  while (FWriterThread->getCompletedRequest(info, writer, canceled, &writeError)) {
    FCompletedBytes += info->getSize();
    // A destination that failed (full, gone) is the handler's to judge: it
    // may skip the file or end the scan with the failure.
    if (writeError != resOK && notifyHandler("handleFileWriteFailedEvent", [&](EventHandler& h) {
                                 return h.handleFileWriteFailedEvent(info, writeError);
                               }) == EScanAnswer::Cancel) {
      FFailureResult.store(writeError);
      FFailed = true;
      cancelWriter();  // the queued files would fail the same way
    }
    // The handler owns the writer from here on.
    tellHandler(canceled ? "handleFileRecoveryCanceledEvent" : "handleFileRecoveryCompletedEvent",
                [&](EventHandler& h) {
                  if (canceled)
                    h.handleFileRecoveryCanceledEvent(info, writer);
                  else
                    h.handleFileRecoveryCompletedEvent(info, writer);
                });
    delete info;
    reportProgress();
  }
}

bool Scan::admitOutput(std::uint64_t size) {
  const bool reachedBefore = FOutputBudget.report().reached();
  if (FOutputBudget.take(size)) return true;
  if (reachedBefore) return false;
  const OutputBoundReport report = FOutputBudget.report();
  LOG_WARNING << "The files found so far write " << report.keptBytes << " bytes; one of " << size
              << " bytes would pass the most this scan writes, " << report.bound << " bytes (the device's "
              << report.deviceBytes << " and " << (outputBoundExtra >> 20)
              << " MiB): it and every later file that does not fit are skipped";
  if (notifyHandler("handleOutputBoundEvent", [&](EventHandler& h) { return h.handleOutputBoundEvent(report); }) ==
      EScanAnswer::Cancel)
    (void)cancel();  // the scan runs here, so the cancel is taken
  return false;
}

void Scan::finishOutputBound() {
  const OutputBoundReport report = FOutputBudget.report();
  FHost.setOutputBoundReport(report);
  if (!report.reached()) return;
  LOG_WARNING << "The files found would write " << report.foundBytes << " bytes, more than the " << report.bound
              << " this scan may write (the device's " << report.deviceBytes << " and " << (outputBoundExtra >> 20)
              << " MiB): " << report.skippedFiles << " files of "
              << report.skippedBytes << " bytes were skipped";
}

}  // namespace VX

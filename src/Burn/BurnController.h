#pragma once

#include "Burn/BurnControllerState.h"
#include "Burn/PendingFile.h"
#include "DiscRec/DiscRec.h"
#include "Foundation/ErrorCodes.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace Log {
class ObjectLogger;
}
namespace VXApp {
class VXBaseController;
}

namespace Burn {

class BurnThread;
class BurnUI;

// Spreads the saved files over as many discs as they need, one disc after
// another in one recorder: waits for a medium, checks that it is blank,
// chooses the queued files whose image fits on it and lets a burn thread
// record them. The burn window calls tick every 200 ms, start and cancel
// from its buttons; everything runs on the GUI thread. One run per object:
// CompletedOK and Failed are final.
//
// Counters: pending describes the queue and the disc being written together;
// total = completed + pending at all times. A failed disc puts its files back
// at the front of the queue without changing a counter.
class BurnController {
public:
  using ThreadFactory = std::function<std::unique_ptr<BurnThread>(std::deque<PendingFile>* files,
                                                                   const std::string& recorderId)>;

  // Queues the files, in burn order (savedFiles gives those of a save).
  BurnController(BurnUI* ui, std::deque<PendingFile> files);
  // A disc still being recorded is waited for (the window does not close
  // during a run, so this is a last resort).
  ~BurnController();
  BurnController(const BurnController&) = delete;
  BurnController& operator=(const BurnController&) = delete;

  // The files a burn of this scan result writes, in the result's order: each
  // kept, recovered item's saved file, in its category's save folder.
  static std::deque<PendingFile> savedFiles(const VXApp::VXBaseController& controller);

  // resActive unless Idle, resInvalidRequestType with nothing to burn,
  // resNotFound for an unknown recorder; a refused start changes nothing.
  ErrorCodes::EResult start(const std::string& recorderId);
  // Without a burn thread the run fails at once with resCancelled. With one,
  // the thread is asked to stop between files; a disc whose recording has
  // begun is finished and counted, and the run then ends with resCancelled
  // rather than wait for another disc.
  void cancel();
  void tick();

  EBurnControllerState state() const { return FState; }
  ErrorCodes::EResult errorCode() const { return FErrorCode; }
  std::uint64_t totalSize() const { return FTotalSize; }
  std::uint64_t completedSize() const { return FCompletedSize; }
  std::uint64_t pendingSize() const { return FPendingSize; }
  std::uint64_t totalCount() const { return FTotalCount; }
  std::uint64_t completedCount() const { return FCompletedCount; }
  std::uint64_t pendingCount() const { return FPendingCount; }
  std::uint64_t consumedCD() const { return FConsumedCD; }
  std::uint64_t consumedDVD() const { return FConsumedDVD; }
  // The files not yet chosen for a disc, in burn order.
  const std::deque<PendingFile>& pendingFiles() const { return FPendingFiles; }

  // How burn threads are made; tests hand in threads of their own.
  void setThreadFactory(ThreadFactory factory) { FThreadFactory = std::move(factory); }

  void log(Log::ObjectLogger& logger) const;

private:
  void setState(EBurnControllerState state);
  void tickWaitingForMedia();
  void tickCheckingMedia();
  void startWriting();
  void pollThread();
  // The disc's files go back to the front of the queue; the run fails.
  void failDisc(ErrorCodes::EResult result);
  void settleWrittenDisc();
  [[nodiscard]] bool lookUpRecorderAgain();

  BurnUI* FBurnUI;
  std::unique_ptr<BurnThread> FThread;
  std::uint64_t FTotalSize = 0;
  std::uint64_t FCompletedSize = 0;
  std::uint64_t FPendingSize = 0;
  std::uint64_t FTotalCount = 0;
  std::uint64_t FCompletedCount = 0;
  std::uint64_t FPendingCount = 0;
  std::uint64_t FConsumedCD = 0;
  std::uint64_t FConsumedDVD = 0;
  std::deque<PendingFile> FPendingFiles;
  std::deque<PendingFile> FDiscFiles;
  DiscRec::EMediaType FMediaType = DiscRec::Unsupported;
  EBurnControllerState FState = Idle;
  ErrorCodes::EResult FErrorCode = ErrorCodes::resOK;
  std::unique_ptr<DiscRec::Manager> FManager;
  DiscRec::Device* FDevice = nullptr;
  std::string FRecorderId;
  bool FTicking = false;
  bool FCancelRequested = false;
  ThreadFactory FThreadFactory;
};

}  // namespace Burn

#pragma once

#include "CommandLine/FoundFileRecord.h"
#include "CommandLine/FoundFileTally.h"
#include "CommandLine/OutputFileWriter.h"
#include "CommandLine/WriteRoom.h"
#include "Engine/EventHandler.h"

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace VX {
class Korvex;
}

namespace CommandLine {

class FoundFileNaming;

// Where the scan is: the engine's position and end (the merged scan counts
// the device twice), its rates, and the files written so far.
struct ScanPosition {
  std::uint64_t FPosition = 0;
  std::uint64_t FEnd = 0;
  std::uint64_t FBytesPerSecondNow = 0;
  std::uint64_t FBytesPerSecondTotal = 0;
  std::uint64_t FFiles = 0;
};

// The engine's event handler of a scan run: gives every found file a writer
// into the output folder (or one that only counts, without a folder), keeps a
// record of each, counts, and stops the scan on a stop signal. A file that
// could not be written is recorded with the reason and the run goes on (see
// WriteRoom for what a lack of room leaves out). The scan stops only once
// nothing more fits or the output folder is gone. Its callbacks come from the
// engine's scan thread, the defect one also from its writer thread.
class FoundFileHandler : public VX::EventHandler {
 public:

  // `folder` "" writes nothing. `naming` places the written files.
  FoundFileHandler(std::string folder, FoundFileNaming& naming, const std::atomic<int>& stopSignal);
  ~FoundFileHandler() override;

  // Called with each progress event, on the scan thread.
  void setProgressListener(std::function<void(const ScanPosition&)> listener) { FProgress = std::move(listener); }
  // Called with each record as it is kept, on the scan thread: a report
  // written as the run goes.
  void setRecordListener(std::function<void(const FoundFileRecord&)> listener) {
    FRecordListener = std::move(listener);
  }
  // Names listed only (overwritten entries, second names of one file's
  // data): kept in the records, not written.
  void setRecordOverwritten(bool on) { FRecordOverwritten = on; }
  // Marks each record whose data holds a sector the engine knows to be
  // unreadable (FoundFileRecord::FUnreadable). The engine outlives the handler.
  void markUnreadable(const VX::Korvex& engine) { FEngine = &engine; }
  // Each unreadable range on stderr as the engine reports it (on by default).
  void setTellDefects(bool on) { FTellDefects = on; }
  // The sums taken of each written file (SHA-256 alone unless set).
  void setHashes(HashChoice hashes) { FHashes = hashes; }

  VX::EScanAnswer handleProgressEvent(std::uint64_t position, std::uint64_t end, std::uint64_t bytesPerSecondNow,
                                      std::uint64_t bytesPerSecondTotal) override;
  VX::EScanAnswer handleDefectEvent(std::uint64_t firstBlock, std::uint32_t blockCount) override;
  VX::EScanAnswer handleReadCompletedEvent(std::uint64_t, std::uint32_t) override {
    return FStopSignal == 0 ? VX::EScanAnswer::Continue : VX::EScanAnswer::Cancel;
  }
  VX::EScanAnswer handleFileRecoverableEvent(VX::RecoveredFileInfo* info, VX::FileWriter*& writer) override;
  void handleFileRecoveryCompletedEvent(VX::RecoveredFileInfo* info, VX::FileWriter* writer) override;
  // The writer said why on stderr; the run goes on (see above).
  VX::EScanAnswer handleFileWriteFailedEvent(VX::RecoveredFileInfo*, ErrorCodes::EResult) override;
  void handleFileRecoveryCanceledEvent(VX::RecoveredFileInfo* info, VX::FileWriter* writer) override;

  std::uint64_t files() const { return FFiles; }
  std::uint64_t bytes() const { return FBytes; }
  std::uint64_t canceled() const { return FCanceled; }
  std::uint64_t overwritten() const { return FOverwritten; }
  std::uint64_t filesInState(VX::ERecoveredState state) const;
  std::uint64_t peakWaitingBytes() const { return FPeakWaiting; }
  std::uint64_t unreadableBlocks() const { return FUnreadableBlocks; }
  // A file could not be created, written or named.
  bool writeFailed() const { return FWriteFailed; }
  // Why writing stopped before the scan's end ("OUT is gone"), "" when it
  // did not.
  const std::string& writingStopped() const { return FWritingStopped; }
  // What the run's end needs of every record kept (in the order the files
  // were completed, overwritten entries when found); the record listener
  // gets each record whole, and no record is kept past it.
  const FoundFileTally& tally() const { return FTally; }

 private:
  FoundFileRecord recordOf(const VX::RecoveredFileInfo& info) const;
  void judgeFailure(const OutputFileWriter& writer, std::uint64_t size);
  bool outputFolderGone();
  void keep(FoundFileRecord record);

  std::string FFolder;
  FoundFileNaming& FNaming;
  const std::atomic<int>& FStopSignal;
  const VX::Korvex* FEngine = nullptr;
  std::function<void(const ScanPosition&)> FProgress;
  std::function<void(const FoundFileRecord&)> FRecordListener;
  bool FRecordOverwritten = false;
  bool FTellDefects = true;
  HashChoice FHashes;

  std::uint64_t FFiles = 0;
  std::uint64_t FBytes = 0;
  std::uint64_t FCanceled = 0;
  std::uint64_t FByState[5] = {};
  std::uint64_t FOverwritten = 0;
  // Bytes of the files offered and not yet handed back, and their most.
  std::uint64_t FWaiting = 0;
  std::uint64_t FPeakWaiting = 0;
  std::atomic<bool> FWriteFailed{false};  // set on the writer thread
  WriteRoom FRoom;
  std::string FWritingStopped;
  int FFolderFd = -1;  // the output folder as the first file found it
  dev_t FFolderDevice = 0;
  ino_t FFolderInode = 0;
  std::atomic<std::uint64_t> FUnreadableBlocks{0};
  FoundFileTally FTally;
};

}  // namespace CommandLine

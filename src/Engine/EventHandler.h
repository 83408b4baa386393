#pragma once

#include "Foundation/ErrorCodes.h"

#include <cstdint>

namespace VX {

class FileWriter;
class RecoveredFileInfo;
struct OutputBoundReport;

// What a scan callback answers: the scan goes on, or it is canceled. A named
// answer the caller must read, so a dropped one is a compile error.
enum class [[nodiscard]] EScanAnswer { Continue, Cancel };

// Receives everything a scan reports; set on the engine before a scan.
// Every callback answers whether the scan may go on, except the completed
// and canceled callbacks, which only tell.
//
// Threads: the defect and read-completed callbacks come from whichever engine
// thread waited in the read cache (the scan thread or the writer thread), and
// may overlap another callback; all others come from the scan thread.
// A callback may block; the engine has no time-out.
class EventHandler {
 public:
  virtual ~EventHandler() = default;

  // Positions and end as the scan defines them (bytes of the scanned range in a
  // content scan); rates in bytes per second.
  virtual EScanAnswer handleProgressEvent(std::uint64_t position, std::uint64_t end, std::uint64_t bytesPerSecondNow,
                                          std::uint64_t bytesPerSecondTotal) = 0;
  // Sectors (the device's blocks) that could not be read: each is told once
  // per scan, and every found file that holds it has zeros there. A device
  // that stopped answering is told with the blocks of the read that failed.
  virtual EScanAnswer handleDefectEvent(std::uint64_t firstBlock, std::uint32_t blockCount) = 0;
  virtual EScanAnswer handleReadCompletedEvent(std::uint64_t firstBlock, std::uint32_t blockCount) = 0;
  // `writer` is null on entry; leave it null to skip the file, or give one
  // that reads the file in place (FileWriter::readsInPlace). The info belongs
  // to the engine and is valid until the completed or canceled callback of the
  // same file has returned.
  virtual EScanAnswer handleFileRecoverableEvent(RecoveredFileInfo* info, FileWriter*& writer) = 0;
  // From here on the handler owns the writer.
  virtual void handleFileRecoveryCompletedEvent(RecoveredFileInfo* info, FileWriter* writer) = 0;
  virtual void handleFileRecoveryCanceledEvent(RecoveredFileInfo* info, FileWriter* writer) = 0;
  // The file's writer failed to write (a full destination: resOutOfSpace):
  // the file comes back through the canceled callback right after. Continue
  // goes on with the next file; Cancel (the default: later files would fail
  // the same way) ends the scan with `result`.
  virtual EScanAnswer handleFileWriteFailedEvent(RecoveredFileInfo* info, ErrorCodes::EResult result) {
    (void)info;
    (void)result;
    return EScanAnswer::Cancel;
  }
  // The files found reached the most the scan writes (Engine/OutputBound.h):
  // this file and every later one that does not fit are skipped. Once per
  // scan, at the first skip, with the figures of that moment (the final ones:
  // Korvex::outputBoundReport). Continue (the default) goes on with the
  // files that still fit; Cancel cancels the scan.
  virtual EScanAnswer handleOutputBoundEvent(const OutputBoundReport& report) {
    (void)report;
    return EScanAnswer::Continue;
  }
};

}  // namespace VX

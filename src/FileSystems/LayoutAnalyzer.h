#pragma once

#include "FileSystems/FileSystemInfo.h"
#include "FileSystems/LayoutAnalyzerTypes.h"
#include "Foundation/ErrorCodes.h"

#include <cstdint>
#include <memory>

namespace Utils {
class DataView;
}

namespace FileSystems {

class LayoutAnalyzerImpl;

// Finds the FAT12, FAT16, FAT32 and exFAT file systems of a device and
// describes each as a FileSystemInfo record. A step-driven state machine on
// the caller's thread: set options, prepare, step until lasFinished, read the
// records. Reads the device view only (never writes), in 512-byte sectors
// whatever its block size; unreadable sectors count as holding nothing.
// The device view is not owned and must outlive the analyzer.
class LayoutAnalyzer {
 public:
  explicit LayoutAnalyzer(Utils::DataView* deviceView);
  ~LayoutAnalyzer();
  LayoutAnalyzer(const LayoutAnalyzer&) = delete;
  LayoutAnalyzer& operator=(const LayoutAnalyzer&) = delete;

  // Stored at once, also while running. An index outside 0 to 14 is ignored
  // and reads 0.
  void setOption(ELayoutAnalyzerOption option, std::uint64_t value);
  std::uint64_t getOption(ELayoutAnalyzerOption option) const;

  // resBusy unless idle; resInvalidConfiguration for a mode above 2.
  ErrorCodes::EResult prepare();
  // resInactive unless running; else one sector (targeted) or one view
  // segment (full scan) and resOK.
  ErrorCodes::EResult step();
  // Back to idle, default options, no records.
  void reset();
  // Ends the walk where it is: the next step finishes with what was seen so
  // far (the full scan rebuilds file systems from the sectors it has read).
  // Nothing unless running.
  void finishEarly();

  // True once the walk met anything that places a volume or names files (a
  // boot sector, a partition table, a folder, an MFT record): allocation
  // tables alone do neither, and any sector of 0xFF bytes reads as one.
  bool sawStructures() const;
  std::uint64_t currentProgress() const;
  std::uint64_t endProgress() const;
  ELayoutAnalyzerState state() const;
  unsigned fileSystemCount() const;
  // Throws std::out_of_range for an index at or past the count.
  const FileSystemInfo& fileSystemInfo(unsigned index) const;

 private:
  std::unique_ptr<LayoutAnalyzerImpl> FImpl;
};

}  // namespace FileSystems

#pragma once

#include "Engine/EngineTypes.h"

#include <cstdint>
#include <vector>

namespace ContentRecognition {
class ContentAnalyzer;
}
namespace FileSystems {
struct LostFolderNote;
}

namespace VX {

class EventHandler;
class UnreadableReport;
struct BadSectorMapReport;
struct OutputBoundReport;

// What a running Scan needs of the engine that keeps it: the registries it
// reads (types, the content analysis, the handler), the options that may
// change while it runs, and the sinks of the reports that outlive it. Any
// call may come from the scan thread or the writer thread; the engine
// answers under its own locks.
class ScanHost {
 public:
  // Shared by the engine's scans, one at a time.
  virtual ContentRecognition::ContentAnalyzer& contentAnalyzer() = 0;
  // Every type the content types can recover, ascending.
  virtual const std::vector<EFileType>& fileTypes() const = 0;
  virtual bool isFileTypeEnabled(EFileType type) const = 0;
  virtual bool isFragmentedEnabled() const = 0;
  virtual EventHandler* getEventHandler() const = 0;
  virtual std::uint32_t getIOLimit() const = 0;
  // The unreadable sectors and the files they touch, kept past the scan.
  virtual UnreadableReport& unreadableReport() = 0;
  // One look of a paused scan (counted over every scan, for tests that wait
  // for the pause to be seen).
  virtual void notePauseCheck() = 0;
  virtual void setBadSectorMapReport(BadSectorMapReport report) = 0;
  virtual void setOutputBoundReport(const OutputBoundReport& report) = 0;
  virtual void setLostFolderNote(const FileSystems::LostFolderNote& note) = 0;

 protected:
  ~ScanHost() = default;
};

}  // namespace VX

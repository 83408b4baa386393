#pragma once

#include "ContentAnalysis/RecognizedFile.h"
#include "ContentAnalysis/ReassemblyUnits.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Utils {
class DataView;
class ExtentList;
}  // namespace Utils

namespace ContentRecognition {

class KnownFileData;

// What the content scan needs of the reassembly manager when reassembly is
// switched on: the scan announces the files it finds, lets the manager search
// and assemble up to a position, and collects the files it rebuilt into its
// own ready list. Called on the scan's thread only.
class ReassemblyHook {
 public:
  virtual ~ReassemblyHook() = default;

  // Views of the analyzed view's bytes, one for each worker thread the
  // manager may use beside the scan's; before the first scanUntil. Ignored
  // by default.
  virtual void assembleOnWorkers(std::vector<std::shared_ptr<Utils::DataView>> /*views*/) {}
  // The data of files the scan knows already: no file is rebuilt from a
  // header inside it, except at such a file's first byte. Before the first
  // scanUntil; null (the default) knows none. Ignored by default.
  virtual void skipKnownFileData(std::shared_ptr<const KnownFileData> /*known*/) {}
  // Whether `position` is a known file's first byte (skipKnownFileData)
  // that some of the manager's formats leave to the recognizers: a file
  // they find there is taken instead of one rebuilt. False by default.
  virtual bool leavesToRecognizers(std::uint64_t /*position*/) const { return false; }
  // A recognizer took the file at such a position, which the manager has
  // not reached yet: those formats rebuild nothing there. False when the
  // manager has passed the position already (nothing changes then).
  virtual bool leaveToRecognizers(std::uint64_t /*position*/) { return false; }
  // The absolute extents of a file the scan found itself (before it is queued).
  virtual void notifyAllocations(const Utils::ExtentList& extents) = 0;
  // Searches and assembles every header below endPosition not searched yet.
  virtual void scanUntil(std::uint64_t endPosition) = 0;
  // Whether a later scanUntil may do more than search for headers: a file
  // waits for the scan to pass a position, or a rebuilt one waits to be
  // taken. While none does, polls over never-written space (which holds no
  // header) may be left out. True, the careful answer, by default.
  virtual bool waitsForPositions() const { return true; }
  // Resolves every file still waiting; called once, after the last scanUntil.
  virtual void finalize() = 0;
  virtual bool hasRecognizedFiles() const = 0;
  // The oldest ready file; a default file when there is none.
  virtual RecognizedFile popRecognizedFile() = 0;
  // The earliest byte the manager may still read: the first byte of the
  // earliest file it may still rebuild, or where its header search stands.
  // Bytes before it are read again only if asked for again. 0, the default,
  // keeps everything.
  virtual std::uint64_t firstOffsetStillNeeded() const { return 0; }
  // The unit of each region, where it is not the scan's own (the factory's
  // unit): a file is reassembled in the unit at its first byte. Before the
  // first scanUntil. Ignored by default.
  virtual void setRegionUnits(const ReassemblyUnits& /*units*/) {}
};

// The reassembly unit in bytes a scan asks for unless it is given another one.
inline constexpr std::uint32_t kDefaultReassemblyUnit = 16384;

// Makes the manager for one scan over the analyzed view, in steps of the
// scan's reassembly unit; an empty factory, or one that answers null, means
// that no reassembly is available.
using ReassemblyFactory = std::function<std::shared_ptr<ReassemblyHook>(Utils::DataView& view, std::uint32_t unit)>;

// The factory a content analyzer uses unless it is given another one. Empty
// until the program has a reassembly manager.
ReassemblyFactory defaultReassemblyFactory();

}  // namespace ContentRecognition

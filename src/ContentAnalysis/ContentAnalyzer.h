#pragma once

#include "ContentAnalysis/ReassemblyHook.h"
#include "ContentAnalysis/RecognizedFile.h"
#include "Foundation/ErrorCodes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Utils {
class DataView;
}

namespace ContentRecognition {

class ContentAnalyzerImpl;
class ContentType;
class ContentTypeRegister;

// The content scan as the engine drives it: enable the wanted content types,
// set the switches, beginScan over a device view, then scanNextBlock until
// isFinished (stopping at the first failure), draining popRecognizedFile after
// every block, and endScan. Every call comes from one thread.
class ContentAnalyzer {
 public:
  // Over a register that outlives the analyzer: the program's
  // (ContentRecognizers' defaultContentTypeRegister) or a small one in tests;
  // `reassembly` makes the reassembly manager of a scan.
  explicit ContentAnalyzer(ContentTypeRegister& reg, ReassemblyFactory reassembly = defaultReassemblyFactory());
  // Ends a set-up scan as endScan does.
  ~ContentAnalyzer();
  ContentAnalyzer(const ContentAnalyzer&) = delete;
  ContentAnalyzer& operator=(const ContentAnalyzer&) = delete;

  // One content type per registration of the register.
  unsigned contentTypeCount() const;
  // Null for an index not below contentTypeCount.
  ContentType* contentType(std::uint32_t index) const;
  // The first content type with that definition Name; null when unknown.
  ContentType* contentTypeByName(const char* name) const;

  // Whether positions inside data already recognized are scanned (default
  // true). resActive while a scan is set up.
  ErrorCodes::EResult setScanRecognizedData(bool scan);
  // Whether fragmented files are reassembled (default false). resActive while
  // a scan is set up.
  ErrorCodes::EResult setDefragEnabled(bool enabled);
  // The reassembly unit in bytes of the next scans (default
  // kDefaultReassemblyUnit), handed to the reassembly factory, whose rules
  // decide what it becomes. resActive while a scan is set up.
  ErrorCodes::EResult setReassemblyUnit(std::uint32_t bytes);
  // The same per region: the units' outside unit is the scan's, a file
  // whose first byte lies in a region is reassembled in that region's.
  ErrorCodes::EResult setReassemblyUnits(const ReassemblyUnits& units);
  // The data of files the next scans know already, in the view's offsets;
  // null (the default) for none. The scan passes over the blocks inside it
  // but for each known file's first byte (while no open file or held claim
  // waits for the next file to begin), and reassembly begins nothing there
  // (ReassemblyHook::skipKnownFileData). resActive while a scan is set up.
  ErrorCodes::EResult setKnownFileData(std::shared_ptr<const KnownFileData> known);

  // Makes a new view of the analyzed view's bytes for another thread.
  using ThreadViewMaker = std::function<std::shared_ptr<Utils::DataView>()>;
  // Threads the next scans may use (default 1). With reassembly, count - 1
  // workers beside the scan's own thread assemble the candidates just ahead
  // of it, each reading through a view from makeView; from four threads on,
  // up to two more run recognizers ahead of it, through views from
  // makeAheadView (makeView's when empty), which should serve only bytes
  // already read (Utils::DataView::takeDeclinedReads). The files found and
  // their order do not depend on it. resActive while a scan is set up.
  ErrorCodes::EResult setThreads(std::uint32_t count, ThreadViewMaker makeView, ThreadViewMaker makeAheadView = {});

  // Scans blocks [firstBlock, endBlock) of the view at the byte offsets
  // [firstOffsetInBlock, endOffsetInBlock) of each block. resActive when a
  // scan is set up, resInvalidParameter for an inconsistent range (nothing
  // changes). The view must outlive the scan.
  ErrorCodes::EResult beginScan(Utils::DataView& view, std::uint64_t firstBlock, std::uint64_t endBlock,
                                std::uint32_t firstOffsetInBlock, std::uint32_t endOffsetInBlock);
  // Scans one block, or passes at once over the blocks of a run of one
  // repeated byte in which no active signature can match (never-written
  // zeros): a call may cover many blocks. resInactive without a scan; a failure (resDataViewError,
  // resInternalError, a recognizer's failed analysis) sticks until endScan.
  ErrorCodes::EResult scanNextBlock();
  // The same, but a run passed at once ends at block limitBlock: a scan of
  // one range of the device stops at its end. Found files do not depend on
  // the limit.
  ErrorCodes::EResult scanNextBlockBefore(std::uint64_t limitBlock);
  bool isFinished() const;
  // Bytes of the scanned blocks so far and in all; 0 of 1 without a scan.
  std::uint64_t currentProgress() const;
  std::uint64_t endProgress() const;
  // The lowest view offset the scan may still read or hand out as part of a
  // found file: the next block, or the start of an open size-unknown file or
  // of a held file whose size is only claimed; with reassembly also the
  // reassembly manager's earliest byte (ReassemblyHook::firstOffsetStillNeeded:
  // the first byte of a file it may still rebuild).
  // Data below it is not needed again. 0 without a scan.
  std::uint64_t firstOffsetStillNeeded() const;
  // While held, the threads that recognize ahead of the scan read nothing;
  // holding returns once they have stopped. For a paused scan.
  void holdWorkers(bool held);
  // Ends every open size-unknown file at the view offset endPosition, or at
  // its maximum size when that comes first, and makes it a found file (a file
  // left without bytes is dropped). Held files whose size is only claimed
  // are found as claimed. Works after a failure too: the engine keeps what
  // lies before unreadable data. resInactive without a scan.
  ErrorCodes::EResult closeOpenFiles(std::uint64_t endPosition);
  // The oldest found file; false (out unchanged) when there is none.
  [[nodiscard]] bool popRecognizedFile(RecognizedFile& out);
  // resInactive without a scan. Files not yet taken are dropped.
  ErrorCodes::EResult endScan();

  // An analyzer over the same register with this one's switches, known file
  // data, and types' enabled flags and options, on one thread and without
  // reassembly: it scans one range of a device while others scan the rest.
  // Not while a scan is set up here (null then).
  [[nodiscard]] std::unique_ptr<ContentAnalyzer> makeRangeAnalyzer() const;
  // The view offset of the next block to scan (0 without a scan).
  std::uint64_t scanPosition() const;
  // Everything that decides what a scan does from its position on, besides
  // the bytes: the position, the open and held files, the types disabled
  // within a found file, the end of recognized data. Two analyzers of the
  // same settings over the same bytes whose states are equal find the same
  // files from there on, in the same order. Appended to `out`; false (out
  // unchanged) without a scan, with files not yet taken, or with reassembly,
  // whose state it cannot tell.
  [[nodiscard]] bool describeState(std::string& out) const;

 private:
  ContentAnalyzerImpl* FImpl;
};

}  // namespace ContentRecognition

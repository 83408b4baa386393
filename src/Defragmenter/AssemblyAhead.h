#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Log {
class ObjectLogger;
}
namespace Utils {
class DataView;
}

namespace ContentRecognition {

class KnownFileData;
class DefragContentAnalyzer;
class DefragContentHandler;

// Assembles reassembly candidates ahead of the manager, on worker threads.
// The manager takes the headers one after another on the scan thread, and
// assembling one (decoding a whole JPEG) is most of a scan's work. Where a
// format's assembly depends on nothing but the bytes from its header on
// (DefragContentHandler::createAnalyzerOver), the headers just ahead of the
// manager are assembled beforehand, each worker reading through a view of
// its own; the manager takes the assembled analyzer where it would have
// assembled it. Everything the manager does with it stays on the scan
// thread, so the rebuilt files and their order do not depend on the number
// of workers.
class AssemblyAhead {
 public:
  using AnalyzerPtr = std::shared_ptr<DefragContentAnalyzer>;

  // Headers are looked for this far past the manager's search at most. The
  // workers' reads keep their chunks in the read cache until the manager
  // gets there: a window as large as the shipped cache (64 MiB) made the
  // cache drop the scan's own chunks, and a scan of pictures cut short took
  // twice as long as on one thread. A quarter of it loses nothing on a
  // camera card.
  static constexpr std::uint64_t kWindowBytes = std::uint64_t{16} << 20;

  // One worker per view. `scanView` is the manager's view (the scan thread's);
  // every view shows its bytes. `handlers`: those of the manager's that
  // assemble anywhere, in its order; at one position the later one is
  // queued. The others' headers are not looked for: where one of them wins a
  // queued position, take() turns the assembly down. The handlers and the
  // scan view are not owned and outlive this object.
  AssemblyAhead(Utils::DataView& scanView, std::vector<std::shared_ptr<Utils::DataView>> views,
                std::vector<DefragContentHandler*> handlers);
  // Drops what is queued and waits for the assemblies that are running.
  ~AssemblyAhead();
  AssemblyAhead(const AssemblyAhead&) = delete;
  AssemblyAhead& operator=(const AssemblyAhead&) = delete;

  // Headers inside known files' data are passed over, as the manager passes
  // them. Scan thread.
  void skipKnownFileData(std::shared_ptr<const KnownFileData> known) { FKnown = std::move(known); }
  // Queues the headers from `from` on (the manager's next search), up to the
  // window and at most twice as many as there are workers at a time, once
  // half of those queued before are taken. Scan thread.
  void lookAhead(std::uint64_t from);
  // The analyzer assembled at `position` by `handler`, reading through the
  // scan view again, and assembleFile's answer; false when there is none to
  // take (not queued, not yet begun, or its assembly threw): the caller
  // assembles it itself. Waits while it is being assembled. Headers before
  // `position` are not asked for again and are dropped. Scan thread.
  [[nodiscard]] bool take(std::uint64_t position, const DefragContentHandler& handler, AnalyzerPtr& analyzer,
                          std::uint8_t& result);

  // Analyzers taken assembled so far.
  std::uint64_t takenCount() const { return FTaken; }
  // Queued headers whose assembly has ended and that wait to be taken.
  std::size_t assembledCount() const;

  // Writes no fields.
  void log(Log::ObjectLogger& logger) const;

 private:
  enum class State { queued, running, done, failed };
  struct Entry {
    const DefragContentHandler* handler;
    State state = State::queued;
    AnalyzerPtr analyzer;
    std::uint8_t result = 2;
  };
  // Where the next search of one handler stands.
  struct Search {
    std::uint64_t next;         // its next header, kNone for none below searchedEnd
    std::uint64_t searchedEnd;  // searched up to here
  };

  void work(Utils::DataView& view);
  // Drops the entries before position; the lock is held.
  void dropBefore(std::uint64_t position);

  Utils::DataView& FScanView;
  std::vector<DefragContentHandler*> FHandlers;
  std::vector<Search> FSearches;
  std::uint64_t FAheadEnd = 0;  // headers below it are queued or were passed
  std::shared_ptr<const KnownFileData> FKnown;
  std::size_t FMaxEntries;
  std::uint64_t FTaken = 0;

  mutable std::mutex FMutex;
  std::condition_variable FWake;  // workers: an entry queued, or stop
  std::condition_variable FDone;  // the scan thread: an entry assembled
  std::map<std::uint64_t, std::shared_ptr<Entry>> FEntries;
  bool FStop = false;
  std::vector<std::shared_ptr<Utils::DataView>> FViews;
  std::vector<std::thread> FWorkers;
};

}  // namespace ContentRecognition

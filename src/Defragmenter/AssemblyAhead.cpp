#include "Defragmenter/AssemblyAhead.h"

#include "BlockIO/DataView.h"
#include "ContentAnalysis/KnownFileData.h"
#include "Defragmenter/DefragContentAnalyzer.h"
#include "Defragmenter/DefragContentHandler.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>

namespace ContentRecognition {

namespace {

constexpr std::uint64_t kNoHeader = ~std::uint64_t{0};

}  // namespace

AssemblyAhead::AssemblyAhead(Utils::DataView& scanView, std::vector<std::shared_ptr<Utils::DataView>> views,
                             std::vector<DefragContentHandler*> handlers)
    : FScanView(scanView),
      FHandlers(std::move(handlers)),
      FSearches(FHandlers.size(), Search{kNoHeader, 0}),
      FMaxEntries(2 * views.size()),
      FViews(std::move(views)) {
  FWorkers.reserve(FViews.size());
  for (const std::shared_ptr<Utils::DataView>& view : FViews) FWorkers.emplace_back([this, &view] { work(*view); });
}

AssemblyAhead::~AssemblyAhead() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FStop = true;
  }
  FWake.notify_all();
  for (std::thread& worker : FWorkers) worker.join();
}

void AssemblyAhead::lookAhead(std::uint64_t from) {
  const std::uint64_t windowEnd = std::min(FScanView.byteSize(), Utils::satAdd(from, kWindowBytes));
  FAheadEnd = std::max(FAheadEnd, from);
  std::size_t count = 0;
  std::size_t queued = 0;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    dropBefore(from);
    count = FEntries.size();
  }
  // Topped up only once half the entries are taken: a worker woken for one
  // header at a time went back to sleep at once, and waking it again for
  // every header took a sixteenth of the scan thread's time on a disk of
  // small photos.
  if (count > FMaxEntries / 2) return;
  // Only this thread adds or removes entries: the count stays true while the
  // headers are looked for without the lock.
  while (count < FMaxEntries && FAheadEnd < windowEnd) {
    if (FKnown) {
      FAheadEnd = FKnown->resumeAt(FAheadEnd);
      if (FAheadEnd >= windowEnd) break;
    }
    // The lowest header of the handlers; at one position the later one in
    // the list, as the manager takes it.
    std::uint64_t best = kNoHeader;
    DefragContentHandler* winner = nullptr;
    for (std::size_t i = 0; i < FHandlers.size(); ++i) {
      Search& search = FSearches[i];
      const bool known = search.next != kNoHeader ? search.next >= FAheadEnd : search.searchedEnd >= windowEnd;
      if (!known) {
        const std::uint64_t begin =
            search.next == kNoHeader ? std::max(FAheadEnd, search.searchedEnd) : FAheadEnd;
        const std::uint64_t found = FHandlers[i]->findNextHeader(FScanView, begin, windowEnd);
        search.next = found >= begin && found < windowEnd ? found : kNoHeader;
        search.searchedEnd = windowEnd;
      }
      if (search.next != kNoHeader && search.next <= best) {
        best = search.next;
        winner = FHandlers[i];
      }
    }
    if (winner == nullptr) {
      FAheadEnd = windowEnd;
      break;
    }
    if (FKnown && FKnown->resumeAt(best) != best) {
      FAheadEnd = best;
      continue;
    }
    // A known file's first byte goes to the recognizers first: the rare
    // file none of them takes is assembled by the scan's own thread.
    if (FKnown && winner->leavesKnownFilesToRecognizers() && FKnown->isFirstByte(best)) {
      FAheadEnd = best + 1;
      continue;
    }
    FAheadEnd = best + 1;
    {
      std::lock_guard<std::mutex> lock(FMutex);
      auto entry = std::make_shared<Entry>();
      entry->handler = winner;
      FEntries[best] = std::move(entry);
    }
    ++count;
    ++queued;
  }
  // One worker is woken here; it wakes the next while more are queued, so
  // that the wake-ups of a round are not the scan thread's to pay.
  if (queued != 0) FWake.notify_one();
}

bool AssemblyAhead::take(std::uint64_t position, const DefragContentHandler& handler, AnalyzerPtr& analyzer,
                         std::uint8_t& result) {
  std::unique_lock<std::mutex> lock(FMutex);
  dropBefore(position);
  const auto it = FEntries.find(position);
  if (it == FEntries.end()) return false;
  const std::shared_ptr<Entry> entry = it->second;
  // Not begun yet: assembling it here is sooner than waiting for a worker.
  if (entry->handler != &handler || entry->state == State::queued) {
    FEntries.erase(it);
    return false;
  }
  FDone.wait(lock, [&entry] { return entry->state == State::done || entry->state == State::failed; });
  FEntries.erase(it);
  // An assembly that threw is repeated here, so that it ends as it would
  // have without workers.
  if (entry->state == State::failed) return false;
  analyzer = std::move(entry->analyzer);
  result = entry->result;
  lock.unlock();
  if (analyzer) analyzer->changeParent(FScanView);
  ++FTaken;
  return true;
}

std::size_t AssemblyAhead::assembledCount() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return static_cast<std::size_t>(std::count_if(FEntries.begin(), FEntries.end(), [](const auto& item) {
    return item.second->state == State::done || item.second->state == State::failed;
  }));
}

void AssemblyAhead::dropBefore(std::uint64_t position) {
  // A running entry's worker holds the entry and finishes it unseen.
  FEntries.erase(FEntries.begin(), FEntries.lower_bound(position));
}

void AssemblyAhead::work(Utils::DataView& view) {
  for (;;) {
    std::shared_ptr<Entry> entry;
    std::uint64_t position = 0;
    bool moreQueued = false;
    {
      std::unique_lock<std::mutex> lock(FMutex);
      const auto firstQueued = [this] {
        return std::find_if(FEntries.begin(), FEntries.end(),
                            [](const auto& item) { return item.second->state == State::queued; });
      };
      FWake.wait(lock, [&] { return FStop || firstQueued() != FEntries.end(); });
      if (FStop) return;
      const auto it = firstQueued();
      position = it->first;
      entry = it->second;
      entry->state = State::running;
      moreQueued = std::any_of(std::next(it), FEntries.end(),
                               [](const auto& item) { return item.second->state == State::queued; });
    }
    if (moreQueued) FWake.notify_one();
    AnalyzerPtr analyzer;
    std::uint8_t result = 2;
    bool failed = false;
    try {
      analyzer = entry->handler->createAnalyzerOver(view, position);
      if (analyzer) result = analyzer->assembleFile();
    } catch (const std::exception& error) {
      LOG_DEBUG << "Assembly ahead at " << position << " failed: " << error.what();
      failed = true;
    } catch (...) {
      failed = true;
    }
    {
      std::lock_guard<std::mutex> lock(FMutex);
      entry->analyzer = failed ? nullptr : std::move(analyzer);
      entry->result = result;
      entry->state = failed ? State::failed : State::done;
    }
    FDone.notify_all();
  }
}

void AssemblyAhead::log(Log::ObjectLogger& /*logger*/) const {}

}  // namespace ContentRecognition

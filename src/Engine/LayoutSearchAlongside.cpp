#include "Engine/LayoutSearchAlongside.h"

#include "BlockIO/DataView.h"
#include "FileSystems/LayoutAnalyzer.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <exception>

namespace VX {

using namespace ErrorCodes;

namespace {

// How often a waiting side looks at the scan's stop flags.
constexpr std::chrono::milliseconds stopLook{50};

}  // namespace

LayoutSearchAlongside::LayoutSearchAlongside(std::shared_ptr<Utils::DataView> view,
                                             std::unique_ptr<FileSystems::LayoutAnalyzer> layout,
                                             std::chrono::steady_clock::duration budget, std::function<bool()> stop)
    : FView(std::move(view)), FLayout(std::move(layout)), FBudget(budget), FStop(std::move(stop)) {}

LayoutSearchAlongside::~LayoutSearchAlongside() {
  FQuit = true;
  FMoved.notify_all();
  if (FThread.joinable()) FThread.join();
}

void LayoutSearchAlongside::start() { FThread = std::thread([this] { run(); }); }

void LayoutSearchAlongside::run() {
  EResult result = resInternalError;
  try {
    result = walk();
  } catch (const std::exception& e) {
    LOG_ERROR << "The full layout search ended by an exception: " << e.what();
  } catch (...) {
    LOG_ERROR << "The full layout search ended by an unknown exception";
  }
  std::lock_guard<std::mutex> lock(FMutex);
  FResult = result;
  FDone = true;
  FSearchedTo = ~std::uint64_t{0};
  FMoved.notify_all();
}

EResult LayoutSearchAlongside::walk() {
  std::optional<std::chrono::steady_clock::duration> budget = FBudget;
  std::chrono::steady_clock::duration spent{};
  while (FLayout->state() == FileSystems::lasRunning) {
    const std::uint64_t searched = Utils::satMul(FLayout->currentProgress(), 512);
    {
      std::unique_lock<std::mutex> lock(FMutex);
      FSearched = searched;
      FSearchedTo = searched;
      FMoved.notify_all();
      while (!mayStep(searched) && !FQuit && !FStop()) FMoved.wait_for(lock, stopLook);
    }
    if (FQuit || FStop()) return resCancelled;
    const auto before = std::chrono::steady_clock::now();
    const EResult stepped = FLayout->step();
    spent += std::chrono::steady_clock::now() - before;
    if (stepped != resOK) return stepped;
    if (budget && spent >= *budget) {
      LOG_WARNING << "The full layout search ends at sector " << FLayout->currentProgress() << " of "
                  << FLayout->endProgress() << ": its time bound of "
                  << std::chrono::duration_cast<std::chrono::seconds>(*budget).count() << " s is spent";
      FLayout->finishEarly();
      budget.reset();
    }
    if (!FSawStructures.load(std::memory_order_relaxed) && FLayout->sawStructures()) {
      // From here on the content pass holds what it finds for the answer.
      LOG_INFO << "The full layout search met its first structure before sector " << FLayout->currentProgress();
      FSawStructures = true;
    }
  }
  for (unsigned i = 0; i < FLayout->fileSystemCount(); ++i) FFileSystems.push_back(FLayout->fileSystemInfo(i));
  return resOK;
}

void LayoutSearchAlongside::analysisAt(std::uint64_t position) {
  std::unique_lock<std::mutex> lock(FMutex);
  FAnalysis = position;
  FMoved.notify_all();
  while (!FDone && position > FSearched && position - FSearched > kBehindBytes && !FStop())
    FMoved.wait_for(lock, stopLook);
}

void LayoutSearchAlongside::waitPast(std::uint64_t position) {
  std::unique_lock<std::mutex> lock(FMutex);
  if (position > FAnalysis) {
    FAnalysis = position;
    FMoved.notify_all();
  }
  while (!FDone && FSearched <= position && !FStop()) FMoved.wait_for(lock, stopLook);
}

EResult LayoutSearchAlongside::finish() {
  {
    std::unique_lock<std::mutex> lock(FMutex);
    FFree = true;
    FMoved.notify_all();
    while (!FDone) FMoved.wait_for(lock, stopLook);
  }
  if (FThread.joinable()) FThread.join();
  return FResult;
}

void LayoutSearchAlongside::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FSawStructures", FSawStructures.load());
  Log::logField(logger, "FQuit", FQuit.load());
}

bool LayoutSearchDeferral::hold(const ContentRecognition::RecognizedFile& file) {
  if (!FSearch) return false;
  if (!FSearch->sawStructures() && !file.extents.empty()) {
    FSearch->waitPast(file.extents.front().begin());
    if (!FSearch->sawStructures()) return false;
  }
  if (FHeld.size() >= kMaxHeld) {
    // The passes run again and find it there.
    FGaveUp = true;
    return true;
  }
  FHeld.push_back(file);
  return true;
}

bool LayoutSearchDeferral::offerOnce(const ContentRecognition::RecognizedFile& file) {
  if (file.extents.empty()) return true;
  const std::pair<std::uint64_t, FileInf::EFileType> key{file.extents.front().begin(), file.fileType};
  if (FSkipOffered) return !std::binary_search(FOffered.begin(), FOffered.end(), key);
  if (FSearch) FOffered.push_back(key);
  return true;
}

}  // namespace VX

#pragma once

#include "ContentAnalysis/ContentRecognizer.h"
#include "Foundation/ErrorCodes.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Utils {
class DataView;
}

namespace ContentRecognition {

class ContentAnalyzerScanView;
class ContentTypeImpl;
class ContentTypeRegister;
class KnownFileData;
struct ContentTypeDefinition;

// Runs the content scan's recognizers just ahead of it, on worker threads.
// Confirming and measuring a candidate (walking a photo's Exif tables, a
// movie's atoms) is most of what the scan thread does at a position; it
// depends on nothing but the bytes from the position to the end of the
// scanned range. The workers take the range ahead in slices, match the
// signatures of every type that was active when the scan began, and record
// what each recognizer answered and found. Where the scan thread meets a
// candidate a worker has already checked, it takes a recognizer that answers
// the same (take); anywhere else it runs the recognizer itself. Every
// decision stays on the scan thread, so the found files and their order do
// not depend on the workers.
class RecognitionAhead {
 public:
  // Slices are queued this far past the scan position at most: as far as the
  // read cache reads ahead of the scan. The workers take only what the cache
  // holds (their views should never read the device themselves), and their
  // chunks must stay there until the scan gets to them.
  static constexpr std::uint64_t kWindowBytes = std::uint64_t{4} << 20;
  static constexpr std::uint64_t kSliceBytes = std::uint64_t{1} << 20;
  // A worker reads a slice this much at a time.
  static constexpr std::uint64_t kStretchBytes = std::uint64_t{64} << 10;

  // A type whose candidates the workers check.
  struct Type {
    std::uint32_t index;           // the register's and the analyzer's
    ContentTypeImpl* contentType;  // for its options; outlives this object
  };
  // The positions the scan visits: [firstOffsetInBlock, endOffsetInBlock)
  // of every block in [begin, end) (bytes, on block boundaries).
  struct Positions {
    std::uint64_t begin;
    std::uint64_t end;
    std::uint32_t blockSize;
    std::uint32_t firstOffsetInBlock;
    std::uint32_t endOffsetInBlock;
  };

  // One worker per view; every view shows the scanned view's bytes, and
  // should serve only what is read already (Utils::DataView::
  // takeDeclinedReads): what it turns down is left to the scan. The register
  // and the types outlive this object. Blocks inside known file data, which
  // the scan passes over, are passed over too (known may be null).
  RecognitionAhead(const ContentTypeRegister& reg, std::vector<Type> types, Positions positions,
                   std::vector<std::shared_ptr<Utils::DataView>> views,
                   std::shared_ptr<const KnownFileData> known = nullptr);
  // Drops the queued slices and waits for the running ones to stop.
  ~RecognitionAhead();
  RecognitionAhead(const RecognitionAhead&) = delete;
  RecognitionAhead& operator=(const RecognitionAhead&) = delete;

  // The scan stands at position: what lies before it is dropped, and slices
  // are queued up to the window. Cheap until the position enters the next
  // slice. Scan thread.
  void lookAhead(std::uint64_t position);
  // A recognizer over scanView (standing at position) that answers as the
  // type's own recognizer did there on a worker; null when no worker has
  // checked that candidate. Scan thread.
  std::shared_ptr<ContentRecognizer> take(std::uint64_t position, std::uint32_t type, Utils::DataView* scanView);

  // While held, the workers begin no read and no check: a paused scan reads
  // nothing. Holding returns once no worker is busy (one in a recognizer
  // finishes it first). Scan thread.
  void hold(bool held);

  // Recognizers taken checked so far.
  std::uint64_t takenCount() const { return FTaken; }

  // What a recognizer did at one candidate.
  struct Outcome {
    enum class Thrown : std::uint8_t { nothing, dataAccess, standard, unknown };
    struct Failure {
      Thrown thrown = Thrown::nothing;
      std::string what;          // a standard exception's
      std::uint64_t offset = 0;  // a failed read's
      std::uint32_t length = 0;
      // Throws what was caught, as it was caught.
      [[noreturn]] void rethrow() const;
    };
    Failure recognizeFailure;
    bool recognized = false;
    bool analyzed = false;
    Failure analyzeFailure;
    ErrorCodes::EResult analyzeResult = ErrorCodes::resOK;
    std::vector<ContentRecognizer::RecognizedFile> files;
  };

 private:
  struct Signature {
    std::uint32_t type;  // index into FTypes
    std::uint32_t offset;
    std::uint32_t length;
    const std::uint8_t* bytes;
  };

  void work(Utils::DataView& view);
  // Waits while held; false when the workers are to stop. Worker threads.
  [[nodiscard]] bool waitWhileHeld();
  // The candidates of the slice [begin, end); passes over what the scan has
  // passed. The scan view is the worker's, over view. Answers where it
  // stopped at bytes the cache had not read yet, or kNone.
  std::uint64_t checkSlice(Utils::DataView& view, ContentAnalyzerScanView& scanView, std::uint64_t begin,
                           std::uint64_t end);
  // The types (FTypes indices) that one of whose signatures lies in the
  // window, which holds reach bytes from a position.
  void matchAt(const std::uint8_t* window, std::uint32_t reach, std::vector<std::uint32_t>& hits) const;
  // Checks the types hit at position and records their outcomes, unless the
  // scan is there already.
  void checkPosition(Utils::DataView& view, ContentAnalyzerScanView& scanView, std::uint64_t position,
                     const std::vector<std::uint32_t>& hits);
  // The type's recognizer at the scan view's position; null when none can be made.
  std::shared_ptr<const Outcome> check(ContentAnalyzerScanView& scanView, const Type& type) const;

  const ContentTypeRegister& FRegister;
  std::vector<Type> FTypes;
  Positions FPositions;
  std::shared_ptr<const KnownFileData> FKnown;  // null or not empty
  // Signatures at offset 0 by their first two bytes (one of a single byte
  // under each pair it begins): those of pair q are
  // FPairSignatures[FPairStart[q], FPairStart[q + 1]). Then every signature
  // at offset 0 (for the last byte of the view), and those further out.
  std::vector<std::uint32_t> FPairStart;
  std::vector<Signature> FPairSignatures;
  std::vector<Signature> FHeaderSignatures;
  std::vector<Signature> FOffsetSignatures;
  std::uint64_t FReach = 1;  // bytes from a position that the signatures compare
  std::uint64_t FSliceBytes = kSliceBytes;  // whole blocks
  std::uint64_t FQueuedEnd = 0;
  std::uint64_t FNextLook = 0;  // lookAhead does nothing below it
  std::uint64_t FTaken = 0;
  // Where the scan stood at its last look; the workers pass over what lies
  // before it. On a line of its own: the workers read it at every block.
  alignas(64) std::atomic<std::uint64_t> FScanPosition{0};

  std::mutex FMutex;
  std::condition_variable FWake;     // workers: a slice queued, or stop
  std::condition_variable FIdle;     // the scan thread: a worker stopped for a hold
  bool FHeld = false;
  std::atomic<bool> FHeldFlag{false};  // FHeld, for the workers' look between reads
  bool FHeldByScan = false;            // the scan thread's own record of it
  std::size_t FBusy = 0;               // workers neither waiting for a slice nor held
  std::uint64_t FLooks = 0;            // lookAhead calls that moved to a new slice
  std::deque<std::pair<std::uint64_t, std::uint64_t>> FQueued;  // slices [begin, end) not yet taken
  // Outcomes by position, then by type.
  std::map<std::pair<std::uint64_t, std::uint32_t>, std::shared_ptr<const Outcome>> FOutcomes;
  std::atomic<bool> FStop{false};
  std::vector<std::shared_ptr<Utils::DataView>> FViews;
  std::vector<std::thread> FWorkers;
};

}  // namespace ContentRecognition

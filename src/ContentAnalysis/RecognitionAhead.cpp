#include "ContentAnalysis/RecognitionAhead.h"

#include "BlockIO/DataAccessError.h"
#include "BlockIO/DataView.h"
#include "ContentAnalysis/ContentAnalyzerScanView.h"
#include "ContentAnalysis/ContentTypeDefinition.h"
#include "ContentAnalysis/ContentTypeRegister.h"
#include "ContentAnalysis/KnownFileData.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <sys/resource.h>
#include <unistd.h>

namespace ContentRecognition {

namespace {

// Answers what a worker's recognizer answered at the same candidate. Its
// files are added when it is analyzed, as the recognizer added them.
class CheckedAhead final : public ContentRecognizer {
 public:
  CheckedAhead(Utils::DataView* view, const ContentTypeDefinition* definition,
               std::shared_ptr<const RecognitionAhead::Outcome> outcome)
      : ContentRecognizer(view, definition), FOutcome(std::move(outcome)) {}

 protected:
  bool doRecognize() override {
    if (FOutcome->recognizeFailure.thrown != RecognitionAhead::Outcome::Thrown::nothing)
      FOutcome->recognizeFailure.rethrow();
    return FOutcome->recognized;
  }

  ErrorCodes::EResult doAnalyze() override {
    for (const RecognizedFile& file : FOutcome->files) addRecognizedFile(file);
    if (FOutcome->analyzeFailure.thrown != RecognitionAhead::Outcome::Thrown::nothing)
      FOutcome->analyzeFailure.rethrow();
    return FOutcome->analyzeResult;
  }

 private:
  std::shared_ptr<const RecognitionAhead::Outcome> FOutcome;
};

// Runs call and keeps in failure what it threw.
template <typename Call>
void keepFailure(RecognitionAhead::Outcome::Failure& failure, Call&& call) {
  using Thrown = RecognitionAhead::Outcome::Thrown;
  try {
    call();
  } catch (const Utils::DataAccessError& error) {
    failure.thrown = Thrown::dataAccess;
    failure.offset = error.offset();
    failure.length = error.length();
  } catch (const std::exception& error) {
    failure.thrown = Thrown::standard;
    failure.what = error.what();
  } catch (...) {
    failure.thrown = Thrown::unknown;
  }
}

constexpr std::uint64_t kNone = ~std::uint64_t{0};
// How much lower the workers run than the scan's other threads.
constexpr int kWorkerNice = 10;

// Thrown again for an exception that was not a std::exception.
struct UnknownFailure {};

}  // namespace

void RecognitionAhead::Outcome::Failure::rethrow() const {
  switch (thrown) {
    case Thrown::dataAccess:
      throw Utils::DataAccessError(offset, length);
    case Thrown::standard:
      throw std::runtime_error(what);
    case Thrown::unknown:
    case Thrown::nothing:
      break;
  }
  throw UnknownFailure{};
}

RecognitionAhead::RecognitionAhead(const ContentTypeRegister& reg, std::vector<Type> types, Positions positions,
                                   std::vector<std::shared_ptr<Utils::DataView>> views,
                                   std::shared_ptr<const KnownFileData> known)
    : FRegister(reg), FTypes(std::move(types)), FPositions(positions), FViews(std::move(views)) {
  if (known && !known->empty()) FKnown = std::move(known);
  // Every walk over the blocks steps by it.
  FPositions.blockSize = std::max<std::uint32_t>(FPositions.blockSize, 1);
  const std::uint32_t blockSize = FPositions.blockSize;
  FSliceBytes = std::max<std::uint64_t>(kSliceBytes / blockSize, 1) * blockSize;
  FQueuedEnd = FNextLook = FPositions.begin;
  for (std::uint32_t t = 0; t < FTypes.size(); ++t) {
    const ContentTypeDefinition& definition = *FRegister.contentTypeDefinition(FTypes[t].index);
    const std::size_t count = signatureCount(definition);
    for (std::size_t s = 0; s < count; ++s) {
      const ContentTypeSignature& signature = definition.Signatures[s];
      if (signature.Length == 0 || signature.Length > maxSignatureLength) continue;
      const Signature entry{t, signature.Offset, signature.Length, signature.Bytes};
      (signature.Offset == 0 ? FHeaderSignatures : FOffsetSignatures).push_back(entry);
      FReach = std::max<std::uint64_t>(FReach, std::uint64_t{signature.Offset} + signature.Length);
    }
  }
  // The pair index, counted first and then filled.
  const auto pairsOf = [](const Signature& signature, auto&& each) {
    const std::uint32_t first = std::uint32_t{signature.bytes[0]} << 8;
    if (signature.length >= 2) {
      each(first | signature.bytes[1]);
    } else {
      for (std::uint32_t second = 0; second < 256; ++second) each(first | second);
    }
  };
  FPairStart.assign(65537, 0);
  for (const Signature& signature : FHeaderSignatures) pairsOf(signature, [this](std::uint32_t q) { ++FPairStart[q + 1]; });
  for (std::size_t q = 1; q < FPairStart.size(); ++q) FPairStart[q] += FPairStart[q - 1];
  FPairSignatures.resize(FPairStart.back());
  std::vector<std::uint32_t> filled(FPairStart.begin(), FPairStart.end() - 1);
  for (const Signature& signature : FHeaderSignatures)
    pairsOf(signature, [&](std::uint32_t q) { FPairSignatures[filled[q]++] = signature; });
  FWorkers.reserve(FViews.size());
  for (const std::shared_ptr<Utils::DataView>& view : FViews) FWorkers.emplace_back([this, &view] { work(*view); });
}

RecognitionAhead::~RecognitionAhead() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FStop = true;
  }
  FWake.notify_all();
  for (std::thread& worker : FWorkers) worker.join();
}

void RecognitionAhead::lookAhead(std::uint64_t position) {
  if (position < FNextLook || FWorkers.empty()) return;
  FScanPosition.store(position, std::memory_order_relaxed);
  const std::uint64_t sliceStart = FPositions.begin + (position - FPositions.begin) / FSliceBytes * FSliceBytes;
  FNextLook = Utils::satAdd(sliceStart, FSliceBytes);
  const std::uint64_t windowEnd = std::min(FPositions.end, Utils::satAdd(position, kWindowBytes));
  {
    std::lock_guard<std::mutex> lock(FMutex);
    ++FLooks;
    FOutcomes.erase(FOutcomes.begin(), FOutcomes.lower_bound({position, 0}));
    while (!FQueued.empty() && FQueued.front().second <= position) FQueued.pop_front();
    FQueuedEnd = std::max(FQueuedEnd, sliceStart);
    while (FQueuedEnd < windowEnd) {
      const std::uint64_t end = std::min(FPositions.end, Utils::satAdd(FQueuedEnd, FSliceBytes));
      FQueued.emplace_back(FQueuedEnd, end);
      FQueuedEnd = end;
    }
  }
  // Also for the workers that wait for bytes the cache had not read yet.
  FWake.notify_all();
}

std::shared_ptr<ContentRecognizer> RecognitionAhead::take(std::uint64_t position, std::uint32_t type,
                                                          Utils::DataView* scanView) {
  std::shared_ptr<const Outcome> outcome;
  {
    // A worker that is checking the candidate right now is not waited for:
    // its views read nothing the scan has not read, and it may be the thread
    // the system runs last.
    std::lock_guard<std::mutex> lock(FMutex);
    const auto it = FOutcomes.find({position, type});
    if (it == FOutcomes.end()) return nullptr;
    // Kept: a second signature of the type at the position asks again.
    outcome = it->second;
  }
  ++FTaken;
  return std::make_shared<CheckedAhead>(scanView, FRegister.contentTypeDefinition(type), std::move(outcome));
}

void RecognitionAhead::work(Utils::DataView& view) {
  // The scan never waits for these threads: they run on what the processors
  // have to spare, behind the threads the scan does wait for (the pictures'
  // assembly ahead, the writer). A failure leaves the usual priority.
  const auto self = static_cast<id_t>(gettid());
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, self);
  if (errno == 0) (void)setpriority(PRIO_PROCESS, self, std::min(nice + kWorkerNice, 19));
  ContentAnalyzerScanView scanView(view, FPositions.begin, FPositions.end, std::make_shared<ScanMemo>());
  // After bytes the cache had not read yet, the worker waits for the scan's
  // next look before it tries again.
  std::uint64_t waitedLook = kNone;
  for (;;) {
    std::pair<std::uint64_t, std::uint64_t> slice;
    {
      std::unique_lock<std::mutex> lock(FMutex);
      FWake.wait(lock, [&] { return FStop || (!FHeld && !FQueued.empty() && FLooks != waitedLook); });
      if (FStop) return;
      slice = FQueued.front();
      FQueued.pop_front();
      ++FBusy;
    }
    const std::uint64_t unreadFrom = checkSlice(view, scanView, slice.first, slice.second);
    {
      std::lock_guard<std::mutex> lock(FMutex);
      --FBusy;
      waitedLook = kNone;
      if (unreadFrom < slice.second && !FStop) {
        FQueued.emplace_front(unreadFrom, slice.second);
        waitedLook = FLooks;
      }
    }
    FIdle.notify_all();
  }
}

bool RecognitionAhead::waitWhileHeld() {
  if (FHeldFlag.load(std::memory_order_relaxed)) {
    std::unique_lock<std::mutex> lock(FMutex);
    --FBusy;
    FIdle.notify_all();
    FWake.wait(lock, [this] { return FStop || !FHeld; });
    ++FBusy;
  }
  return !FStop.load(std::memory_order_relaxed);
}

void RecognitionAhead::hold(bool held) {
  if (held == FHeldByScan) return;
  FHeldByScan = held;
  std::unique_lock<std::mutex> lock(FMutex);
  FHeld = held;
  FHeldFlag.store(held, std::memory_order_relaxed);
  if (held) {
    FIdle.wait(lock, [this] { return FBusy == 0; });
    return;
  }
  lock.unlock();
  FWake.notify_all();
}

std::uint64_t RecognitionAhead::checkSlice(Utils::DataView& view, ContentAnalyzerScanView& scanView,
                                           std::uint64_t begin, std::uint64_t end) {
  const std::uint64_t viewSize = view.byteSize();
  const std::uint32_t blockSize = FPositions.blockSize;
  // One read serves the windows of a stretch of blocks: a read for each
  // position cost more than matching there. No longer than the view's
  // segment (a chunk of the cache), which is the most one read may ask for.
  const std::uint64_t segment = view.segmentLength();
  const std::uint64_t most = segment != 0 ? std::min<std::uint64_t>(kStretchBytes, segment) : kStretchBytes;
  const std::uint64_t stretch = std::max<std::uint64_t>(most / blockSize, 1) * blockSize;
  std::vector<std::uint32_t> hits;
  KnownDataWalk known(FKnown.get());
  for (std::uint64_t from = begin; from < end && from < viewSize;) {
    if (!waitWhileHeld()) return kNone;
    const std::uint64_t stretchEnd = std::min(end, Utils::satAdd(from, stretch));
    // The scan has been here already: nothing is left to spare it.
    if (stretchEnd <= FScanPosition.load(std::memory_order_relaxed)) {
      from = stretchEnd;
      continue;
    }
    // Known data throughout, which the scan passes over: nothing to read.
    const std::uint64_t lastBlock = stretchEnd - std::min<std::uint64_t>(stretchEnd - from, blockSize);
    if (known.passFrom(from + FPositions.firstOffsetInBlock) >= lastBlock + FPositions.endOffsetInBlock) {
      from = stretchEnd;
      continue;
    }
    std::uint64_t bytesEnd = std::min(viewSize, Utils::satAdd(stretchEnd, FReach));
    // Every window in a hole the view knows of (never-written space of an
    // image file): the scan passes it in one step, or, where a signature is
    // made of zeros, checks what is there itself.
    if (view.knownZerosEnd(from, bytesEnd) >= bytesEnd) {
      from = stretchEnd;
      continue;
    }
    // Bytes across the end of the view's segment (a chunk of the cache) cost
    // a copy of both: the windows of the stretch's last positions stop there.
    const std::int64_t segmentBegin = view.segmentBegin(from);
    if (segmentBegin >= 0 && segment != 0) {
      const std::uint64_t segmentEnd = Utils::satAdd(static_cast<std::uint64_t>(segmentBegin), segment);
      if (segmentEnd >= stretchEnd) bytesEnd = std::min(bytesEnd, segmentEnd);
    }
    const auto length = static_cast<std::uint32_t>(bytesEnd - from);
    (void)view.takeDeclinedReads();
    const std::uint8_t* bytes = view.data(from, length);
    if (bytes == nullptr) {
      if (view.takeDeclinedReads() != 0) return from;
      // Unreadable: the scan meets the read error itself.
      from = stretchEnd;
      continue;
    }
    for (std::uint64_t block = from; block < stretchEnd; block += blockSize) {
      if (known.passFrom(block + FPositions.firstOffsetInBlock) >= block + FPositions.endOffsetInBlock) continue;
      for (std::uint32_t i = FPositions.firstOffsetInBlock; i < FPositions.endOffsetInBlock; ++i) {
        const std::uint64_t p = block + i;
        if (p >= bytesEnd) break;
        const auto reach = static_cast<std::uint32_t>(std::min<std::uint64_t>(FReach, bytesEnd - p));
        matchAt(bytes + (p - from), reach, hits);
        if (hits.empty()) continue;
        if (!waitWhileHeld()) return kNone;
        checkPosition(view, scanView, p, hits);
        // The recognizers read through the same view and may have moved its
        // buffers.
        bytes = view.data(from, length);
        if (bytes == nullptr) break;
      }
      if (bytes == nullptr) break;
    }
    // Dropped from the cache meanwhile: the rest of the stretch is the scan's.
    (void)view.takeDeclinedReads();
    from = stretchEnd;
  }
  return kNone;
}

void RecognitionAhead::matchAt(const std::uint8_t* window, std::uint32_t reach, std::vector<std::uint32_t>& hits) const {
  hits.clear();
  const auto matches = [&](const Signature& signature) {
    if (std::uint64_t{signature.offset} + signature.length > reach) return;
    // Most positions differ at the first byte (every signature has one): no
    // call for them.
    const std::uint8_t* at = window + signature.offset;
    if (at[0] != signature.bytes[0] || std::memcmp(at, signature.bytes, signature.length) != 0) return;
    if (std::find(hits.begin(), hits.end(), signature.type) == hits.end()) hits.push_back(signature.type);
  };
  if (reach >= 2) {
    const std::uint32_t q = std::uint32_t{window[0]} << 8 | window[1];
    for (std::uint32_t k = FPairStart[q]; k < FPairStart[q + 1]; ++k) matches(FPairSignatures[k]);
  } else {
    for (const Signature& signature : FHeaderSignatures) matches(signature);
  }
  for (const Signature& signature : FOffsetSignatures) matches(signature);
}

void RecognitionAhead::checkPosition(Utils::DataView& view, ContentAnalyzerScanView& scanView, std::uint64_t position,
                                     const std::vector<std::uint32_t>& hits) {
  // The scan got here first and checks it itself.
  if (position < FScanPosition.load(std::memory_order_relaxed)) return;
  scanView.changeBeginOffset(position);
  std::vector<std::pair<std::uint32_t, std::shared_ptr<const Outcome>>> outcomes;
  for (const std::uint32_t t : hits) {
    const Type& type = FTypes[t];
    (void)view.takeDeclinedReads();
    std::shared_ptr<const Outcome> outcome = check(scanView, type);
    // A recognizer that met bytes not read yet answered for bytes it did not
    // see: the scan checks that candidate itself.
    if (outcome && view.takeDeclinedReads() == 0) outcomes.emplace_back(type.index, std::move(outcome));
  }
  {
    std::lock_guard<std::mutex> lock(FMutex);
    // Kept only while the scan may still ask for them.
    if (position >= FScanPosition.load(std::memory_order_relaxed)) {
      for (auto& [index, outcome] : outcomes) FOutcomes.emplace(std::make_pair(position, index), std::move(outcome));
    }
  }
}

std::shared_ptr<const RecognitionAhead::Outcome> RecognitionAhead::check(ContentAnalyzerScanView& scanView,
                                                                         const Type& type) const {
  const std::shared_ptr<ContentRecognizer> recognizer =
      FRegister.createRecognizer(type.contentType, type.index, &scanView);
  // The scan thread makes it again and reports what is wrong.
  if (!recognizer) return nullptr;
  const ContentTypeDefinition& definition = *recognizer->definition();
  auto outcome = std::make_shared<Outcome>();
  // A match alone makes a candidate of some types: only their size is asked.
  if (definition.ValidationMethod != vmSignatureOnly) {
    bool ok = false;
    keepFailure(outcome->recognizeFailure, [&] { (void)recognizer->recognize(ok); });
    if (outcome->recognizeFailure.thrown != Outcome::Thrown::nothing || !ok) return outcome;
  }
  outcome->recognized = true;
  // A size-unknown file is measured by the next one found, not by its
  // recognizer.
  if (definition.SizeCalculationMethod == scmUntilNextFile) return outcome;
  keepFailure(outcome->analyzeFailure, [&] { outcome->analyzeResult = recognizer->analyze(); });
  outcome->analyzed = true;
  outcome->files.reserve(recognizer->fileCount());
  for (std::size_t i = 0; i < recognizer->fileCount(); ++i) outcome->files.push_back(recognizer->file(i));
  return outcome;
}

}  // namespace ContentRecognition

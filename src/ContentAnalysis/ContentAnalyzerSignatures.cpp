// Signature matching of the content scan: the offset-0 trie, the priority list
// of signatures at other offsets, and the candidates of one position.
#include "ContentAnalysis/ContentAnalyzerImpl.h"

#include "ContentAnalysis/ContentAnalyzerScanView.h"
#include "ContentAnalysis/ContentRecognizer.h"
#include "ContentAnalysis/ContentTypeDefinition.h"
#include "ContentAnalysis/ContentTypeImpl.h"
#include "ContentAnalysis/ContentTypeRegister.h"
#include "ContentAnalysis/RecognitionAhead.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace ContentRecognition {

using ErrorCodes::EResult;

namespace {

constexpr std::uint32_t kWindowLength = 32;
// An offset signature reaching further than this is read on its own at every
// position instead of widening the window.
constexpr std::uint32_t kMaxWindowLength = 4096;
constexpr std::uintptr_t kPrefetchDistance = 4096;
constexpr std::uint32_t kCacheLine = 64;
// The most bytes one call looks at for never-written blocks: a progress step.
constexpr std::uint64_t kMaxRunProbe = 4 << 20;

}  // namespace

bool ContentAnalyzerImpl::isActive(std::uint32_t type) const {
  return FContentTypes[type]->isEnabled() && !isHeldOff(type);
}

bool ContentAnalyzerImpl::isHeldOff(std::uint32_t type) const {
  if (FDisableCounts.empty()) return false;
  const auto disabled = FDisableCounts.find(type);
  return disabled != FDisableCounts.end() && disabled->second != 0;
}

void ContentAnalyzerImpl::rebuildSignatureTrie() {
  FSignatureTrie.clear();
  // Room for the most nodes the signatures can make, so that the nodes are
  // never moved while it grows; pages past the last node are never touched.
  std::size_t most = 1;
  for (std::uint32_t t = 0; t < FContentTypes.size(); ++t) {
    if (!FContentTypes[t]->isEnabled()) continue;
    const ContentTypeDefinition& definition = definitionOf(t);
    const std::size_t count = signatureCount(definition);
    for (std::uint32_t s = 0; s < count; ++s)
      if (definition.Signatures[s].Offset == 0) most += std::min<std::size_t>(definition.Signatures[s].Length, maxSignatureLength);
  }
  FSignatureTrie.reserve(most);
  FSignatureTrie.emplace_back();
  for (std::uint32_t t = 0; t < FContentTypes.size(); ++t) {
    if (!FContentTypes[t]->isEnabled()) continue;
    const ContentTypeDefinition& definition = definitionOf(t);
    if (definition.ValidationMethod != vmSignatureOnly && definition.ValidationMethod != vmRecognizer) continue;
    const std::size_t count = signatureCount(definition);
    for (std::uint32_t s = 0; s < count; ++s) {
      const ContentTypeSignature& signature = definition.Signatures[s];
      if (signature.Length > maxSignatureLength) {
        LOG_WARNING << "Signature " << s << " of " << definition.Name << " longer than " << maxSignatureLength
                    << " bytes: ignored";
        continue;
      }
      if (signature.Offset == 0) addToTrie(signature, ScanSignatureID{t, s});
    }
  }
  rebuildTriePairs();
  FTrieDirty = false;
  rebuildOffsetSignatures();
}

void ContentAnalyzerImpl::rebuildTriePairs() {
  FTriePairs.reset();
  const SignatureTrieNode& root = FSignatureTrie.front();
  if (!root.FEntries.empty()) {
    FTriePairs.set();
    return;
  }
  for (std::uint32_t first = 0; first < 256; ++first) {
    if (root.FChildren[first] == SignatureTrieNode::noChild) continue;
    const SignatureTrieNode& node = FSignatureTrie[root.FChildren[first]];
    const bool oneByte = !node.FEntries.empty();
    for (std::uint32_t second = 0; second < 256; ++second)
      if (oneByte || node.FChildren[second] != SignatureTrieNode::noChild) FTriePairs[first << 8 | second] = true;
  }
}

void ContentAnalyzerImpl::rebuildOffsetSignatures() {
  FOffsetSignatures.clear();
  FSignatureWindowLength = kWindowLength;
  for (std::uint32_t t = 0; t < FContentTypes.size(); ++t) {
    if (!FContentTypes[t]->isEnabled()) continue;
    const ContentTypeDefinition& definition = definitionOf(t);
    if (definition.ValidationMethod != vmSignatureOnly && definition.ValidationMethod != vmRecognizer) continue;
    const std::size_t count = signatureCount(definition);
    for (std::uint32_t s = 0; s < count; ++s) {
      const ContentTypeSignature& signature = definition.Signatures[s];
      if (signature.Offset == 0 || signature.Length > maxSignatureLength) continue;
      FOffsetSignatures.push_back(OffsetSignature{definition.Priority, ScanSignatureID{t, s}, &signature});
      const std::uint64_t reach = std::uint64_t{signature.Offset} + signature.Length;
      if (reach <= kMaxWindowLength)
        FSignatureWindowLength = std::max(FSignatureWindowLength, static_cast<std::uint32_t>(reach));
    }
  }
  std::stable_sort(FOffsetSignatures.begin(), FOffsetSignatures.end(),
                   [](const OffsetSignature& a, const OffsetSignature& b) { return a.priority < b.priority; });
  FOffsetSignatureLines.clear();
  for (const OffsetSignature& o : FOffsetSignatures) {
    const std::uint32_t line = o.signature->Offset / kCacheLine * kCacheLine;
    if (line != 0 && line < FSignatureWindowLength &&
        std::find(FOffsetSignatureLines.begin(), FOffsetSignatureLines.end(), line) == FOffsetSignatureLines.end())
      FOffsetSignatureLines.push_back(line);
  }
  FOffsetSignaturesDirty = false;
  rebuildRunSkippable();
}

bool ContentAnalyzerImpl::refusesRunOf(std::uint32_t type, std::uint8_t value) const {
  // A candidate made without its recognizer, or one whose recognizer made no
  // promise, may be a file.
  if (definitionOf(type).ValidationMethod != vmRecognizer) return false;
  // With reassembly, a candidate of a reassembled type drives the manager
  // before its recognizer is asked (leftToReassembly): it must be seen.
  if (FDefragManager && (definitionOf(type).ScanFlags & ctfDefragmentable) != 0) return false;
  const ContentTypeRegister::ConstantRunRefusal refuses = FRegister.registration(type).RefusesConstantRun;
  return refuses != nullptr && refuses(value);
}

void ContentAnalyzerImpl::rebuildRunSkippable() {
  FRunSkippable.set();
  FRunRanges.clear();
  if (FSignatureTrie.empty()) return;
  const SignatureTrieNode& root = FSignatureTrie.front();
  if (!root.FEntries.empty()) FRunSkippable.reset();
  // A signature of b alone matches at every position of a run of b; the run
  // can still be passed over when its type's recognizer refuses such a run
  // from its first bytes (MP3's and AAC's one-byte FF on erased flash): the
  // run's blocks are checked over those bytes below.
  const auto refusedInRun = [this](const SignatureTrieNode& node, std::uint8_t b) {
    for (const ScanSignatureID& id : node.FEntries)
      if (!refusesRunOf(id.contentType, b)) return false;
    return true;
  };
  for (std::uint32_t b = 0; b < 256; ++b) {
    std::uint32_t child = root.FChildren[b];
    for (std::size_t depth = 1; child != SignatureTrieNode::noChild && depth <= maxSignatureLength; ++depth) {
      const SignatureTrieNode& node = FSignatureTrie[child];
      if (!refusedInRun(node, static_cast<std::uint8_t>(b))) {
        FRunSkippable[b] = false;
        break;
      }
      child = node.FChildren[b];
    }
  }
  // The bytes of a block that the signatures of its scan positions compare:
  // the trie's first 32 from each position and each offset signature's own.
  // Nothing else decides which signatures match there.
  if (FFirstOffsetInBlock >= FEndOffsetInBlock) return;
  const std::uint64_t lastInBlock = FEndOffsetInBlock - 1;
  FRunRanges.push_back({FFirstOffsetInBlock, lastInBlock + maxSignatureLength});
  for (const OffsetSignature& o : FOffsetSignatures) {
    const ContentTypeSignature& signature = *o.signature;
    FRunRanges.push_back({FFirstOffsetInBlock + std::uint64_t{signature.Offset},
                          lastInBlock + signature.Offset + signature.Length});
    const std::uint8_t b = signature.Bytes[0];
    if (std::all_of(signature.Bytes, signature.Bytes + signature.Length, [b](std::uint8_t x) { return x == b; }) &&
        !refusesRunOf(o.id.contentType, b))
      FRunSkippable[b] = false;
  }
  std::sort(FRunRanges.begin(), FRunRanges.end());
  std::size_t merged = 0;
  for (std::size_t i = 1; i < FRunRanges.size(); ++i) {
    if (FRunRanges[i].first <= FRunRanges[merged].second)
      FRunRanges[merged].second = std::max(FRunRanges[merged].second, FRunRanges[i].second);
    else
      FRunRanges[++merged] = FRunRanges[i];
  }
  FRunRanges.resize(merged + 1);
  FRunReach = FRunRanges.back().second;
}

namespace {

// True when all `length` bytes equal `b`. Past the first 64, each byte is
// compared with the one 64 before it: memcmp does that a vector register at
// a time, where a loop of words cost the scan thread a fifth of its
// instructions on a sparse disk's partly written chunks.
bool allEqual(const std::uint8_t* bytes, std::size_t length, std::uint8_t b) {
  constexpr std::size_t head = 64;
  const std::uint64_t pattern = 0x0101010101010101ull * b;
  const std::size_t words = std::min(length, head) / 8;
  std::uint64_t differ = 0;
  for (std::size_t n = 0; n < words; ++n) {
    std::uint64_t word;
    std::memcpy(&word, bytes + n * 8, 8);
    differ |= word ^ pattern;
  }
  if (length <= head) {
    for (std::size_t n = words * 8; n < length; ++n) differ |= bytes[n] ^ b;
    return differ == 0;
  }
  return differ == 0 && std::memcmp(bytes, bytes + head, length - head) == 0;
}

}  // namespace

const std::uint8_t* ContentAnalyzerImpl::runBytes(std::uint64_t& limit, std::uint64_t& available) {
  // The least either kind of run needs; each checks its own reach.
  const std::uint64_t reach = FRunRanges.empty() ? FPassReach
                              : FPassReach == 0  ? FRunReach
                                                 : std::min(FRunReach, FPassReach);
  if (FTrieDirty || FOffsetSignaturesDirty || reach == 0 || limit <= FCurrentBlock) return nullptr;
  const std::uint64_t blockStart = FCurrentBlock * FBlockSize;
  if (blockStart >= FViewSize || FViewSize - blockStart < reach) return nullptr;
  // Only the bytes the view holds in one piece from here: a longer read would
  // make it copy.
  FScanView->changeBeginOffset(blockStart);
  available = std::min<std::uint64_t>(FViewSize - blockStart, kMaxRunProbe);
  if (FScanView->segmentLength() != 0) {
    const std::int64_t segmentEnd =
        FScanView->segmentBegin(0) + static_cast<std::int64_t>(FScanView->segmentLength());
    if (segmentEnd <= 0) return nullptr;
    available = std::min<std::uint64_t>(available, static_cast<std::uint64_t>(segmentEnd));
  }
  if (available < reach) return nullptr;
  const std::uint8_t* bytes = FScanView->data(0, static_cast<std::uint32_t>(available));
  if (bytes == nullptr) return nullptr;  // the usual step reports it
  limit = dueLimit(limit);
  return limit > FCurrentBlock ? bytes : nullptr;
}

std::uint64_t ContentAnalyzerImpl::dueLimit(std::uint64_t limit) const {
  // Positions from here on must come before anything due at a position.
  const std::uint64_t blockStart = FCurrentBlock * FBlockSize;
  limit = std::min(limit, FEndBlock);
  const std::uint64_t lastInBlock = FEndOffsetInBlock - 1;
  const auto dueAt = [&](std::uint64_t offset) {
    // Blocks whose positions all lie before offset.
    limit = std::min(limit, offset > lastInBlock ? (offset - lastInBlock - 1) / FBlockSize + 1 : 0);
  };
  if (!FReenableOffsets.empty()) dueAt(FReenableOffsets.begin()->first);
  if (!FPending.empty()) dueAt(FPending.begin()->first);
  // Held claims are released in the order their ends come.
  dueAt(FClaimsDueAt);
  // An open file ends where a rebuilt file's bytes begin once the scan
  // passes that byte (endPendingAtRebuiltData).
  if (FDefragManager && !FPending.empty()) {
    const auto begin = FRebuiltBegins.lower_bound(blockStart + FFirstOffsetInBlock);
    if (begin != FRebuiltBegins.end()) dueAt(*begin);
  }
  return limit;
}

std::uint64_t ContentAnalyzerImpl::holeBlocks(std::uint64_t limit) const {
  // As constantRunBlocks for a run of zeros, but from what the view knows
  // without reading: every byte a signature of a passed position compares
  // lies in the hole.
  if (FRunRanges.empty() || !FRunSkippable[0] || FTrieDirty || FOffsetSignaturesDirty || limit <= FCurrentBlock)
    return 0;
  const std::uint64_t blockStart = FCurrentBlock * FBlockSize;
  if (blockStart >= FViewSize || FViewSize - blockStart < FRunReach) return 0;
  limit = dueLimit(limit);
  if (limit <= FCurrentBlock) return 0;
  // Blocks before limit, and the reach of the last one's positions.
  const std::uint64_t wanted = std::min(Utils::satAdd(Utils::satMul(limit - FCurrentBlock - 1, FBlockSize), FRunReach),
                                        FViewSize - blockStart);
  const std::uint64_t zerosEnd = FView->knownZerosEnd(blockStart, blockStart + wanted);
  if (zerosEnd <= blockStart || zerosEnd - blockStart < FRunReach) return 0;
  return std::min((zerosEnd - blockStart - FRunReach) / FBlockSize + 1, limit - FCurrentBlock);
}

std::uint64_t ContentAnalyzerImpl::constantRunBlocks(const std::uint8_t* bytes, std::uint64_t available,
                                                     std::uint64_t limit) const {
  if (FRunRanges.empty() || available < FRunReach || limit <= FCurrentBlock) return 0;
  const std::uint64_t first = FRunRanges.front().first;
  const std::uint8_t b = bytes[first];
  if (!FRunSkippable[b]) return 0;
  const auto constantAt = [&](std::uint64_t at) {
    for (const auto& [begin, end] : FRunRanges) {
      __builtin_prefetch(bytes + at + kPrefetchDistance + begin);
      if (!allEqual(bytes + at + begin, end - begin, b)) return false;
    }
    return true;
  };
  // Data ends here as cheaply as before.
  if (!constantAt(0)) return 0;
  // Then whole stretches of b, a piece at a time: a block whose compared
  // bytes all lie in them passes without its ranges looked at one by one
  // (a few short ones a block: a fifth of the scan thread's instructions
  // over a sparse disk's partly written chunks). The blocks at the
  // stretch's end are looked at range by range, as before.
  constexpr std::uint64_t piece = 4096;
  const std::uint64_t wanted =
      std::min(available, Utils::satAdd(Utils::satMul(limit - FCurrentBlock - 1, FBlockSize), FRunReach));
  std::uint64_t constantEnd = first;
  while (constantEnd < wanted) {
    const std::uint64_t length = std::min(piece, wanted - constantEnd);
    if (!allEqual(bytes + constantEnd, static_cast<std::size_t>(length), b)) break;
    constantEnd += length;
  }
  std::uint64_t passed = 1;
  if (constantEnd >= FRunReach)
    passed = std::max(passed, std::min((constantEnd - FRunReach) / FBlockSize + 1, limit - FCurrentBlock));
  std::uint64_t block = FCurrentBlock + passed;
  for (std::uint64_t at = passed * FBlockSize; block < limit && at + FRunReach <= available; ++block, at += FBlockSize)
    if (!constantAt(at)) break;
  return block - FCurrentBlock;
}

void ContentAnalyzerImpl::rebuildPassSignatures() {
  // Every type's signatures, active or not: a type enabled again, or by the
  // user, during a scan is looked for from the next position on, and no
  // pass made meanwhile may have gone by its signature.
  FPassPairs.reset();
  FPassOffsetSignatures.clear();
  FPassReach = 0;
  if (FFirstOffsetInBlock >= FEndOffsetInBlock) return;
  const std::uint64_t lastInBlock = FEndOffsetInBlock - 1;
  FPassReach = lastInBlock + 2;  // the pair at the block's last position
  for (std::uint32_t t = 0; t < FContentTypes.size(); ++t) {
    const ContentTypeDefinition& definition = definitionOf(t);
    if (definition.ValidationMethod != vmSignatureOnly && definition.ValidationMethod != vmRecognizer) continue;
    const std::size_t count = signatureCount(definition);
    for (std::uint32_t s = 0; s < count; ++s) {
      const ContentTypeSignature& signature = definition.Signatures[s];
      if (signature.Length > maxSignatureLength) continue;  // never looked for
      if (signature.Offset != 0) {
        FPassOffsetSignatures.push_back(&signature);
        FPassReach = std::max(FPassReach, lastInBlock + signature.Offset + signature.Length);
      } else if (signature.Length == 1) {
        const std::uint32_t first = std::uint32_t{signature.Bytes[0]} << 8;
        for (std::uint32_t second = 0; second < 256; ++second) FPassPairs[first | second] = true;
      } else {
        FPassPairs[std::uint32_t{signature.Bytes[0]} << 8 | signature.Bytes[1]] = true;
      }
    }
  }
  // A signature that lies far out would make every run read that far.
  if (FPassReach > kMaxWindowLength) FPassReach = 0;
}

std::uint64_t ContentAnalyzerImpl::signatureFreeBlocks(const std::uint8_t* bytes, std::uint64_t available,
                                                       std::uint64_t limit) const {
  if (FPassReach == 0) return 0;
  // Whether recognize() could find anything at a position: not where no
  // signature begins with its first two bytes and no offset signature
  // matches. Every byte compared lies within FPassReach of the block.
  const auto matchesNothing = [this](const std::uint8_t* position) {
    if (FPassPairs[std::uint32_t{position[0]} << 8 | position[1]]) return false;
    for (const ContentTypeSignature* signature : FPassOffsetSignatures) {
      const std::uint8_t* at = position + signature->Offset;
      if (at[0] == signature->Bytes[0] && std::memcmp(at, signature->Bytes, signature->Length) == 0) return false;
    }
    return true;
  };
  std::uint64_t block = FCurrentBlock;
  for (std::uint64_t at = 0; block < limit && at + FPassReach <= available; ++block, at += FBlockSize) {
    __builtin_prefetch(bytes + at + kPrefetchDistance + FFirstOffsetInBlock);
    bool nothing = true;
    for (std::uint32_t i = FFirstOffsetInBlock; i < FEndOffsetInBlock && nothing; ++i)
      nothing = matchesNothing(bytes + at + i);
    if (!nothing) break;
  }
  return block - FCurrentBlock;
}

void ContentAnalyzerImpl::addToTrie(const ContentTypeSignature& signature, ScanSignatureID id) {
  std::uint32_t at = 0;
  for (std::uint32_t i = 0; i < signature.Length; ++i) {
    std::uint32_t child = FSignatureTrie[at].FChildren[signature.Bytes[i]];
    if (child == SignatureTrieNode::noChild) {
      child = static_cast<std::uint32_t>(FSignatureTrie.size());
      FSignatureTrie.emplace_back();
      FSignatureTrie[at].FChildren[signature.Bytes[i]] = child;
    }
    at = child;
  }
  std::vector<ScanSignatureID>& entries = FSignatureTrie[at].FEntries;
  if (entries.size() == SignatureTrieNode::entryCapacity)
    LOG_WARNING << "More than " << SignatureTrieNode::entryCapacity << " signatures share the header of "
                << definitionOf(id.contentType).Name;
  entries.push_back(id);
}

std::uint32_t ContentAnalyzerImpl::windowLengthAt(std::uint64_t position) const {
  if (position >= FViewSize) return 0;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(FSignatureWindowLength, FViewSize - position));
}

void ContentAnalyzerImpl::collectTrieHits(const std::uint8_t* window, std::uint32_t length) {
  FTrieHits.clear();
  // Nearly every position starts with two bytes on which no active signature
  // lies: one look into 8 KiB of bits answers it, where the walk loaded a
  // node's children and entries for each byte, from 1 KiB nodes too many to
  // stay in the processor's caches.
  if (length >= 2 && !FTriePairs[std::uint32_t{window[0]} << 8 | window[1]]) return;
  if (FSignatureTrie.empty()) return;
  std::uint32_t at = 0;
  for (std::uint32_t depth = 0;; ++depth) {
    const SignatureTrieNode& node = FSignatureTrie[at];
    FTrieHits.insert(FTrieHits.end(), node.FEntries.begin(), node.FEntries.end());
    if (depth == length) break;
    at = node.FChildren[window[depth]];
    if (at == SignatureTrieNode::noChild) break;
  }
  if (!FDisableCounts.empty())
    std::erase_if(FTrieHits, [this](const ScanSignatureID& hit) { return isHeldOff(hit.contentType); });
  // Shorter signatures first, then content type and signature index: the
  // walk's order, kept among equal priorities. An insertion sort: the hits
  // are few, and it is stable without the buffer std::stable_sort allocates
  // at every position that has any.
  for (std::size_t i = 1; i < FTrieHits.size(); ++i) {
    const ScanSignatureID hit = FTrieHits[i];
    const std::uint32_t priority = definitionOf(hit.contentType).Priority;
    std::size_t j = i;
    for (; j > 0 && definitionOf(FTrieHits[j - 1].contentType).Priority > priority; --j)
      FTrieHits[j] = FTrieHits[j - 1];
    FTrieHits[j] = hit;
  }
}

EResult ContentAnalyzerImpl::recognize(std::vector<Candidate>& candidates) {
  const std::uint64_t p = FScanView->beginOffset();
  if (!FScanRecognizedData && p < FEndOfRecognizedData) return ErrorCodes::resOK;

  const std::uint32_t windowLength = windowLengthAt(p);
  // One read serves the trie and the offset signatures within the window:
  // a read of its own for each of them at every position (tar's "ustar" at
  // 257) cost more than the trie walk.
  const std::uint8_t* window = windowLength != 0 ? FScanView->data(0, windowLength) : nullptr;
  if (window == nullptr) return ErrorCodes::resDataViewError;
  // The bytes a page ahead are where the next positions (one per block) will
  // look first: asking for them now hides the memory latency of that first
  // touch, which dominated the trie walk. A hint only: a prefetch never
  // faults, even past the buffer's end.
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(window) + kPrefetchDistance));
  // Likewise the other lines that offset signatures compare (tar's "ustar"
  // at 257): at every position such a line cost a miss of its own.
  for (const std::uint32_t line : FOffsetSignatureLines)
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(window) + kPrefetchDistance + line));
  collectTrieHits(window, windowLength);

  // The offset signatures are few and match almost nowhere: they are tested
  // here, against the window where it reaches them, and only their hits take
  // part in the ordering.
  FOffsetHits.clear();
  for (const OffsetSignature& o : FOffsetSignatures) {
    if (isHeldOff(o.id.contentType)) continue;
    const ContentTypeSignature& signature = *o.signature;
    const bool inWindow = std::uint64_t{signature.Offset} + signature.Length <= windowLength;
    // Beyond the window (near the view's end, or too far out): read where the
    // signature stands; bytes that cannot be read do not match.
    const std::uint8_t* bytes = inWindow ? window + signature.Offset : FScanView->data(signature.Offset, signature.Length);
    if (bytes != nullptr && bytes[0] == signature.Bytes[0] &&
        std::memcmp(bytes, signature.Bytes, signature.Length) == 0)
      FOffsetHits.push_back(&o);
    if (!inWindow) {
      // That read may have moved the view's buffers.
      window = FScanView->data(0, windowLength);
      if (window == nullptr) return ErrorCodes::resDataViewError;
    }
  }

  // Trie hits and offset signature hits by ascending priority; a trie hit
  // first at equal priority.
  FMatchOrder.clear();
  auto hit = FTrieHits.begin();
  auto offsetHit = FOffsetHits.begin();
  while (hit != FTrieHits.end() || offsetHit != FOffsetHits.end()) {
    if (offsetHit == FOffsetHits.end() ||
        (hit != FTrieHits.end() && definitionOf(hit->contentType).Priority <= (*offsetHit)->priority)) {
      FMatchOrder.push_back(*hit++);
    } else {
      FMatchOrder.push_back((*offsetHit++)->id);
    }
  }

  for (const ScanSignatureID& id : FMatchOrder) {
    const ContentTypeDefinition& definition = definitionOf(id.contentType);
    if (definition.ValidationMethod == vmSignatureOnly) {
      candidates.push_back(Candidate{id.contentType, nullptr});
      continue;
    }
    std::shared_ptr<ContentRecognizer> recognizer;
    if (FRecognitionAhead) recognizer = FRecognitionAhead->take(p, id.contentType, FScanView.get());
    if (!recognizer)
      recognizer = FRegister.createRecognizer(FContentTypes[id.contentType].get(), id.contentType, FScanView.get());
    if (!recognizer) {
      LOG_ERROR << "No recognizer for " << definition.Name;
      return ErrorCodes::resInternalError;
    }
    // Whatever a recognizer throws while it validates, the candidate is not
    // a file: one damaged candidate must not end the scan.
    bool ok = false;
    try {
      (void)recognizer->recognize(ok);  // always resOK: ok is the answer
    } catch (const std::exception& error) {
      warnRecognizerFailed(id.contentType, error.what());
      ok = false;
    } catch (...) {
      warnRecognizerFailed(id.contentType, "unknown exception");
      ok = false;
    }
    if (ok) candidates.push_back(Candidate{id.contentType, std::move(recognizer)});
    // The recognizer may have moved the view's buffers.
    if (FScanView->data(0, windowLength) == nullptr) return ErrorCodes::resDataViewError;
  }
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition

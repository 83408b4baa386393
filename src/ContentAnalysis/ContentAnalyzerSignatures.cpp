// Signature matching of the content scan: the offset-0 trie, the priority list
// of signatures at other offsets, and the candidates of one position.
#include "ContentAnalysis/ContentAnalyzerImpl.h"

#include "ContentAnalysis/ContentAnalyzerScanView.h"
#include "ContentAnalysis/ContentRecognizer.h"
#include "ContentAnalysis/ContentTypeDefinition.h"
#include "ContentAnalysis/ContentTypeImpl.h"
#include "ContentAnalysis/ContentTypeRegister.h"
#include "Foundation/Log.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace ContentRecognition {

using ErrorCodes::EResult;

namespace {

constexpr std::uint32_t kWindowLength = 32;
constexpr std::uintptr_t kPrefetchDistance = 4096;

}  // namespace

bool ContentAnalyzerImpl::isActive(std::uint32_t type) const {
  const ContentTypeImpl& contentType = *FContentTypes[type];
  if (!contentType.isEnabled()) return false;
  const auto disabled = FDisableCounts.find(type);
  if (disabled != FDisableCounts.end() && disabled->second != 0) return false;
  // Reassembled types are left to the reassembly manager, when there is one
  // to find them.
  if (FDefragManager && (contentType.definition()->ScanFlags & ctfDefragmentable) != 0) return false;
  return true;
}

void ContentAnalyzerImpl::rebuildSignatureTrie() {
  FSignatureTrie = std::make_unique<SignatureTrieNode>();
  FOffsetSignatures.clear();
  for (std::uint32_t t = 0; t < FContentTypes.size(); ++t) {
    if (!isActive(t)) continue;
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
      if (signature.Offset != 0)
        FOffsetSignatures.emplace(definition.Priority, ScanSignatureID{t, s});
      else
        addToTrie(signature, ScanSignatureID{t, s});
    }
  }
  FTrieDirty = false;
}

void ContentAnalyzerImpl::addToTrie(const ContentTypeSignature& signature, ScanSignatureID id) {
  SignatureTrieNode* node = FSignatureTrie.get();
  for (std::uint32_t i = 0; i < signature.Length; ++i) {
    std::unique_ptr<SignatureTrieNode>& child = node->FChildren[signature.Bytes[i]];
    if (!child) child = std::make_unique<SignatureTrieNode>();
    node = child.get();
  }
  if (node->FEntryCount < SignatureTrieNode::entryCapacity) {
    node->FEntries[node->FEntryCount++] = id;
    return;
  }
  if (node->FMoreEntries.empty()) {
    LOG_WARNING << "More than " << SignatureTrieNode::entryCapacity << " signatures share the header of "
                << definitionOf(id.contentType).Name;
  }
  node->FMoreEntries.push_back(id);
}

std::uint32_t ContentAnalyzerImpl::windowLengthAt(std::uint64_t position) const {
  if (position >= FViewSize) return 0;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(kWindowLength, FViewSize - position));
}

void ContentAnalyzerImpl::collectTrieHits(const std::uint8_t* window, std::uint32_t length) {
  FTrieHits.clear();
  const SignatureTrieNode* node = FSignatureTrie.get();
  for (std::uint32_t depth = 0; node != nullptr; ++depth) {
    FTrieHits.insert(FTrieHits.end(), node->FEntries, node->FEntries + node->FEntryCount);
    FTrieHits.insert(FTrieHits.end(), node->FMoreEntries.begin(), node->FMoreEntries.end());
    if (depth == length) break;
    node = node->FChildren[window[depth]].get();
  }
  // Shorter signatures first, then content type and signature index: the
  // walk's order, kept among equal priorities.
  std::stable_sort(FTrieHits.begin(), FTrieHits.end(), [this](const ScanSignatureID& a, const ScanSignatureID& b) {
    return definitionOf(a.contentType).Priority < definitionOf(b.contentType).Priority;
  });
}

EResult ContentAnalyzerImpl::recognize(std::vector<Candidate>& candidates) {
  const std::uint64_t p = FScanView->beginOffset();
  if (!FScanRecognizedData && p < FEndOfRecognizedData) return ErrorCodes::resOK;

  const std::uint32_t windowLength = windowLengthAt(p);
  const std::uint8_t* window = windowLength != 0 ? FScanView->data(0, windowLength) : nullptr;
  if (window == nullptr) return ErrorCodes::resDataViewError;
  // The bytes a page ahead are where the next positions (one per block) will
  // look first: asking for them now hides the memory latency of that first
  // touch, which dominated the trie walk. A hint only: a prefetch never
  // faults, even past the buffer's end.
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(window) + kPrefetchDistance));
  collectTrieHits(window, windowLength);

  // Trie hits and offset signatures by ascending priority; a trie hit first
  // at equal priority.
  FMatchOrder.clear();
  auto hit = FTrieHits.begin();
  auto offsetSignature = FOffsetSignatures.begin();
  while (hit != FTrieHits.end() || offsetSignature != FOffsetSignatures.end()) {
    if (offsetSignature == FOffsetSignatures.end() ||
        (hit != FTrieHits.end() && definitionOf(hit->contentType).Priority <= offsetSignature->first)) {
      FMatchOrder.push_back(*hit++);
    } else {
      FMatchOrder.push_back((offsetSignature++)->second);
    }
  }

  for (const ScanSignatureID& id : FMatchOrder) {
    const ContentTypeDefinition& definition = definitionOf(id.contentType);
    const ContentTypeSignature& signature = definition.Signatures[id.signatureIndex];
    if (signature.Offset != 0) {
      // Beyond the window: read where the signature stands; bytes that cannot
      // be read do not match.
      const std::uint8_t* bytes = FScanView->data(signature.Offset, signature.Length);
      if (bytes == nullptr || std::memcmp(bytes, signature.Bytes, signature.Length) != 0) continue;
    }
    if (definition.ValidationMethod == vmSignatureOnly) {
      candidates.push_back(Candidate{id.contentType, nullptr});
      continue;
    }
    std::shared_ptr<ContentRecognizer> recognizer =
        FRegister.createRecognizer(FContentTypes[id.contentType].get(), id.contentType, FScanView.get());
    if (!recognizer) {
      LOG_ERROR << "No recognizer for " << definition.Name;
      return ErrorCodes::resInternalError;
    }
    // Whatever a recognizer throws while it validates, the candidate is not
    // a file: one damaged candidate must not end the scan.
    bool ok = false;
    try {
      recognizer->recognize(ok);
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

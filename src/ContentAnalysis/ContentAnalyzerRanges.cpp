// What a device scanned in ranges on several threads needs of the analysis:
// analyzers of the same settings for the ranges, and a description of the
// scan's state, by which the range before a boundary, scanned on past it,
// sees where it meets the next range's own scan.
#include "ContentAnalysis/ContentAnalyzerImpl.h"

#include "ContentAnalysis/ContentAnalyzerScanView.h"
#include "ContentAnalysis/ContentTypeImpl.h"

namespace ContentRecognition {

namespace {

void appendStateNumber(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void appendStateText(std::string& out, std::string_view text) {
  appendStateNumber(out, text.size());
  out.append(text);
}

}  // namespace

void ContentAnalyzerImpl::copySettingsFrom(const ContentAnalyzerImpl& other) {
  FScanRecognizedData = other.FScanRecognizedData;
  FKnownFileData = other.FKnownFileData;
  FDefragEnabled = false;
  FThreadCount = 1;
  FThreadViewMaker = {};
  FAheadViewMaker = {};
  for (std::size_t i = 0; i < FContentTypes.size() && i < other.FContentTypes.size(); ++i)
    FContentTypes[i]->copySettingsFrom(*other.FContentTypes[i]);
  FTrieDirty = true;
  FOffsetSignaturesDirty = true;
}

bool ContentAnalyzerImpl::describeState(std::string& out) const {
  // The reassembly manager's state is its own; files not taken yet would be
  // handed out by one analyzer and not by the other.
  if (!FScanView || FDefragManager || !FRecognizedFiles.empty()) return false;
  appendStateNumber(out, FCurrentBlock);
  appendStateNumber(out, static_cast<std::uint64_t>(FScanResult));
  // Recognized data ends the scan of a block early only when it lies ahead.
  const std::uint64_t position = FCurrentBlock * FBlockSize;
  appendStateNumber(out, !FScanRecognizedData && FEndOfRecognizedData > position ? FEndOfRecognizedData : 0);
  appendStateNumber(out, FPending.size());
  for (const auto& [maxEnd, pending] : FPending) {
    appendStateNumber(out, maxEnd);
    appendStateNumber(out, pending.contentType);
    appendStateNumber(out, pending.view->beginOffset());
  }
  appendStateNumber(out, FClaims.size());
  for (const HeldClaim& claim : FClaims) {
    appendStateNumber(out, claim.begin);
    appendStateNumber(out, claim.verifiedEnd);
    appendStateNumber(out, claim.end);
    appendStateNumber(out, claim.contentType);
    appendStateNumber(out, static_cast<std::uint64_t>(claim.fileType));
    appendStateText(out, claim.name);
    appendStateNumber(out, claim.extents.size());
    for (const Utils::Extent& extent : claim.extents) {
      appendStateNumber(out, extent.begin());
      appendStateNumber(out, extent.end());
    }
  }
  std::size_t disabled = 0;
  for (const auto& [type, count] : FDisableCounts) disabled += count != 0 ? 1 : 0;
  appendStateNumber(out, disabled);
  for (const auto& [type, count] : FDisableCounts) {
    if (count == 0) continue;
    appendStateNumber(out, type);
    appendStateNumber(out, count);
  }
  appendStateNumber(out, FReenableOffsets.size());
  for (const auto& [offset, type] : FReenableOffsets) {
    appendStateNumber(out, offset);
    appendStateNumber(out, type);
  }
  return true;
}

}  // namespace ContentRecognition

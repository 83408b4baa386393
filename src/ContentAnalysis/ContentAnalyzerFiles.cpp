// Found files of the content scan: size checks, the ready list, open
// size-unknown files and the temporary disables that found files cause.
#include "ContentAnalysis/ContentAnalyzerImpl.h"

#include "BlockIO/DataView.h"
#include "ContentAnalysis/ContentAnalyzerScanView.h"
#include "ContentAnalysis/ContentRecognizer.h"
#include "ContentAnalysis/ContentTypeDefinition.h"
#include "ContentAnalysis/ContentTypeImpl.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <limits>

namespace ContentRecognition {

namespace {

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();


}  // namespace

bool ContentAnalyzerImpl::acceptFiles(const Candidate& c, std::uint64_t p) {
  const ContentTypeDefinition& definition = definitionOf(c.contentType);
  flushAllPending();
  const auto withinLimits = [&definition](const ContentRecognizer::RecognizedFile& file) {
    const std::uint64_t size = file.Extents.sum();
    return size >= definition.MinAllowedSize && size <= definition.MaxAllowedSize;
  };
  // A file found here ends the claims that their recognizers could not
  // vouch for this far.
  bool taken = false;
  for (std::size_t i = 0; i < c.recognizer->fileCount(); ++i) {
    if (withinLimits(c.recognizer->file(i))) {
      endClaimsAt(p);
      taken = true;
      break;
    }
  }
  for (std::size_t i = 0; i < c.recognizer->fileCount(); ++i) {
    const ContentRecognizer::RecognizedFile& file = c.recognizer->file(i);
    const std::uint64_t size = file.Extents.sum();
    if (!withinLimits(file)) {
      LOG_WARNING << "Calculated size " << size << " outside min/max range " << definition.MinAllowedSize << "-"
                  << definition.MaxAllowedSize << " of type " << definition.Name;
      continue;
    }
    Utils::ExtentList extents = file.Extents;
    extents.offset(static_cast<std::int64_t>(p));
    if (file.Verified != ContentRecognizer::verifiedAll) {
      // Only the verified part counts as recognized data: what lies behind
      // it is scanned as usual, and the first file found there ends this one.
      const std::uint64_t verifiedEnd = Utils::satAdd(p, file.Verified);
      if (holdClaim(c.contentType, file, extents, verifiedEnd)) {
        raiseEndOfRecognizedData(verifiedEnd);
        if ((definition.ScanFlags & ctfDisableWithinFile) != 0) tempDisable(c.contentType, verifiedEnd);
        continue;
      }
    }
    const std::uint64_t end = Utils::satAdd(p, size);
    raiseEndOfRecognizedData(end);
    if ((definition.ScanFlags & ctfDisableWithinFile) != 0) tempDisable(c.contentType, end);
    finalize(c.contentType, file.FileType, extents, file.Name);
  }
  return taken;
}

bool ContentAnalyzerImpl::clipToView(const Utils::ExtentList& extents, Utils::ExtentList& clipped) const {
  for (const Utils::Extent& extent : extents) {
    if (extent.begin() >= FViewSize) continue;
    clipped.append(extent.begin(), std::min(extent.end(), FViewSize));
  }
  return !clipped.empty();
}

void ContentAnalyzerImpl::finalize(std::uint32_t type, FileInf::EFileType fileType, const Utils::ExtentList& extents,
                                   std::string_view name) {
  const ContentTypeDefinition& definition = definitionOf(type);
  // A size read from the data may promise bytes the view does not have: the
  // caller gets only ranges it can read.
  Utils::ExtentList clipped;
  if (!clipToView(extents, clipped)) {
    LOG_WARNING << "Refused '" << definition.Name << "': no byte of it lies inside the view";
    return;
  }
  if (clipped.sum() != extents.sum()) {
    LOG_WARNING << "Clipped '" << definition.Name << "' to the end of the view: size " << extents.sum() << " to "
                << clipped.sum();
  }

  if (FDefragManager) FDefragManager->notifyAllocations(clipped);

  if (clipped.size() == 1) {
    LOG_DEBUG << "finalize '" << definition.Name << "' Offset " << clipped.front().begin() << " EOF "
              << clipped.front().end() << " Size " << clipped.sum();
  } else {
    LOG_DEBUG << "finalize '" << definition.Name << "' Extent count " << clipped.size() << " Size " << clipped.sum();
  }

  RecognizedFile file;
  file.contentType = FContentTypes[type].get();
  file.fileType = fileType;
  file.extents = clipped;
  if (definition.UseRecognizedName == 1) file.setName(name);
  FRecognizedFiles.push_back(std::move(file));
}

void ContentAnalyzerImpl::flushPending(Pending& entry, std::uint64_t end) {
  const ContentTypeDefinition& definition = definitionOf(entry.contentType);
  const std::uint64_t start = entry.view->beginOffset();
  Utils::ExtentList extents;
  extents.append(start, end);
  // Closed where it began (a measured file at the same position): the
  // measured file has the bytes, and an empty file helps nobody.
  if (extents.empty()) {
    LOG_DEBUG << "Dropped pending " << definition.Name << " at " << start << ": no bytes before the next file";
    return;
  }
  finalize(entry.contentType, definition.FileTypes[0], extents, {});
}

void ContentAnalyzerImpl::flushPendingUpTo(std::uint64_t end, std::uint64_t limit) {
  while (!FPending.empty() && FPending.begin()->first <= limit) {
    auto node = FPending.extract(FPending.begin());
    flushPending(node.mapped(), end);
  }
}

void ContentAnalyzerImpl::flushAllPending() { flushPendingUpTo(FScanView->beginOffset(), 0x7FFFFFFFFFFFFFFF); }

void ContentAnalyzerImpl::flushPendingAt(std::uint64_t end) {
  while (!FPending.empty()) {
    auto node = FPending.extract(FPending.begin());
    flushPending(node.mapped(), std::min(node.key(), end));
  }
}

void ContentAnalyzerImpl::raiseEndOfRecognizedData(std::uint64_t offset) {
  FEndOfRecognizedData = std::max(FEndOfRecognizedData, offset);
}

void ContentAnalyzerImpl::tempDisable(std::uint32_t type, std::uint64_t until) {
  LOG_INFO << "tempDisable " << definitionOf(type).Name << " until " << until;
  ++FDisableCounts[type];
  FReenableOffsets.emplace(until, type);
}

void ContentAnalyzerImpl::reenableUntilOffset(std::uint64_t position) {
  while (!FReenableOffsets.empty() && FReenableOffsets.begin()->first <= position) {
    const std::uint32_t type = FReenableOffsets.begin()->second;
    LOG_INFO << "reenable " << definitionOf(type).Name << " at " << position;
    FReenableOffsets.erase(FReenableOffsets.begin());
    const auto disabled = FDisableCounts.find(type);
    // An empty map tells every position at once that nothing is held off.
    if (disabled != FDisableCounts.end() && --disabled->second == 0) FDisableCounts.erase(disabled);
  }
}

}  // namespace ContentRecognition

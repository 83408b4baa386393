// Found files whose size is only claimed: a recognizer that walked the
// file's structure over part of what a size field says (a RIFF header of
// 2 GiB whose chunks stop after a few KiB) cannot vouch for the rest. Such a
// file is held; it ends where the next file found past its verified part
// begins, or is taken whole once the scan has passed its claimed end. One
// damaged or hostile header then costs the bytes up to the next file, not
// everything behind it.
#include "ContentAnalysis/ContentAnalyzerImpl.h"

#include "ContentAnalysis/ContentTypeDefinition.h"
#include "Foundation/Log.h"

#include <algorithm>

namespace ContentRecognition {

namespace {

// Claims held at once; the oldest is taken whole beyond it. Every found file
// is checked against each one, so a disk of nested claims stays linear.
constexpr std::size_t kMaxHeldClaims = 256;

constexpr std::uint64_t kNoClaimDue = ~std::uint64_t{0};

}  // namespace

bool ContentAnalyzerImpl::holdClaim(std::uint32_t type, const ContentRecognizer::RecognizedFile& file,
                                    const Utils::ExtentList& extents, std::uint64_t verifiedEnd) {
  if (extents.empty()) return false;
  // Past the view nothing can be found: the view's end cuts the claim anyway.
  std::uint64_t end = 0;
  for (const Utils::Extent& extent : extents) end = std::max(end, extent.end());
  if (verifiedEnd >= end || verifiedEnd >= FViewSize) return false;
  if (FClaims.size() >= kMaxHeldClaims) {
    const HeldClaim oldest = std::move(FClaims.front());
    FClaims.erase(FClaims.begin());
    LOG_WARNING << "More than " << kMaxHeldClaims << " files claim more than their structure shows: '"
                << definitionOf(oldest.contentType).Name << "' at " << oldest.begin << " taken as claimed";
    finalizeClaim(oldest, oldest.extents);
  }
  FClaims.push_back(HeldClaim{extents.front().begin(), verifiedEnd, end, type, file.FileType, extents, file.Name});
  FClaimsDueAt = std::min(FClaimsDueAt, end);
  LOG_DEBUG << "Holding '" << definitionOf(type).Name << "' at " << extents.front().begin() << ": claims "
            << extents.sum() << " bytes, verified to " << verifiedEnd;
  return true;
}

void ContentAnalyzerImpl::endClaimsAt(std::uint64_t position) {
  for (auto it = FClaims.begin(); it != FClaims.end();) {
    const bool cut = it->begin < position && it->verifiedEnd <= position && position < it->end;
    if (!cut) {
      ++it;
      continue;
    }
    const HeldClaim claim = std::move(*it);
    it = FClaims.erase(it);
    Utils::ExtentList kept;
    for (const Utils::Extent& extent : claim.extents)
      if (extent.begin() < position) kept.append(extent.begin(), std::min(extent.end(), position));
    LOG_INFO << "Ended '" << definitionOf(claim.contentType).Name << "' at " << claim.begin << " where the next file"
             << " begins, " << position << ": its structure was verified to " << claim.verifiedEnd
             << ", its header claims up to " << claim.end;
    finalizeClaim(claim, kept);
  }
  FClaimsDueAt = kNoClaimDue;
  for (const HeldClaim& claim : FClaims) FClaimsDueAt = std::min(FClaimsDueAt, claim.end);
}

void ContentAnalyzerImpl::releaseClaimsUpTo(std::uint64_t position) {
  if (position < FClaimsDueAt) return;
  FClaimsDueAt = kNoClaimDue;
  for (auto it = FClaims.begin(); it != FClaims.end();) {
    if (it->end > position) {
      FClaimsDueAt = std::min(FClaimsDueAt, it->end);
      ++it;
      continue;
    }
    const HeldClaim claim = std::move(*it);
    it = FClaims.erase(it);
    finalizeClaim(claim, claim.extents);
  }
}

void ContentAnalyzerImpl::releaseAllClaims() {
  std::vector<HeldClaim> claims;
  claims.swap(FClaims);
  FClaimsDueAt = kNoClaimDue;
  for (const HeldClaim& claim : claims) finalizeClaim(claim, claim.extents);
}

void ContentAnalyzerImpl::finalizeClaim(const HeldClaim& claim, const Utils::ExtentList& extents) {
  const ContentTypeDefinition& definition = definitionOf(claim.contentType);
  if (extents.sum() < definition.MinAllowedSize) {
    LOG_DEBUG << "Dropped '" << definition.Name << "' at " << claim.begin << ": " << extents.sum()
              << " bytes before the next file, below its least size " << definition.MinAllowedSize;
    return;
  }
  finalize(claim.contentType, claim.fileType, extents, claim.name);
}

}  // namespace ContentRecognition

#include "Defragmenter/Jpeg/Impl/JpegContainer.h"

#include "Defragmenter/Jpeg/Impl/JpegMarkers.h"
#include "Defragmenter/Jpeg/Impl/SegmentDHT.h"
#include "Defragmenter/Jpeg/Impl/SegmentSOF.h"
#include "Foundation/Log.h"

#include <algorithm>

namespace ContentRecognition::Jpeg {

namespace {
using Label = Log::ObjectLogLineLabel;
constexpr std::uint8_t kSoi = 0xD8;
constexpr std::uint8_t kEoi = 0xD9;
constexpr std::uint8_t kDht = 0xC4;
}  // namespace

bool JpegContainer::appendSegment(const std::shared_ptr<Segment>& segment) {
  if (!segment) return false;
  const std::uint8_t marker = segment->marker();
  if (endsWithEOI()) {
    LOG_ERROR << "Attempt to append segment after EOI";
    return false;
  }
  if (FSegments.empty() && marker != kSoi) {
    LOG_ERROR << "Attempt to append segment before SOI";
    return false;
  }
  if (marker != kSoi) {
    if (isSofMarker(marker) && findSOF()) {
      LOG_WARNING << "Attempt to append second SOF";
      return false;
    }
    const auto isScan = [](const std::shared_ptr<Segment>& held) { return isSosMarker(held->marker()); };
    if (isSosMarker(marker) && std::any_of(FSegments.begin(), FSegments.end(), isScan)) {
      LOG_WARNING << "Attempt to append second SOS";
      return false;
    }
  } else if (!FSegments.empty()) {
    LOG_WARNING << "Attempt to append second SOI";
    return false;
  }
  FSegments.push_back(segment);
  if (FVerboseDebug) LOG_TRACE << std::hex << "Appended " << Label("Segment") << *segment;
  return true;
}

bool JpegContainer::endsWithEOI() const { return !FSegments.empty() && FSegments.back()->marker() == kEoi; }

std::uint64_t JpegContainer::parentEnd() const {
  return FSegments.empty() ? FParentBegin : FSegments.back()->section().parentEnd();
}

std::shared_ptr<SegmentSOF> JpegContainer::findSOF() const {
  for (const auto& segment : FSegments)
    if (isSofMarker(segment->marker())) return std::static_pointer_cast<SegmentSOF>(segment);
  return nullptr;
}

std::shared_ptr<SegmentDHT> JpegContainer::findDHT(std::uint64_t index) const {
  for (const auto& segment : FSegments) {
    if (segment->marker() != kDht) continue;
    if (index == 0) return std::static_pointer_cast<SegmentDHT>(segment);
    --index;
  }
  return nullptr;
}

bool JpegContainer::isFragmented() const {
  for (const auto& segment : FSegments)
    if (!segment->section().gapsEmpty()) return true;
  return false;
}

void JpegContainer::log(Log::ObjectLogger& logger) const { Log::logField(logger, "FSegments", FSegments, true); }

}  // namespace ContentRecognition::Jpeg

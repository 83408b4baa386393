#include "Defragmenter/Jpeg/Impl/Segment.h"

#include "Defragmenter/Jpeg/Impl/JpegMarkers.h"
#include "Foundation/Log.h"
#include "Foundation/StringConversion.h"

namespace ContentRecognition::Jpeg {

Segment::Segment(std::uint8_t marker, std::uint64_t parentBegin, std::uint64_t sourceBegin, std::uint32_t length)
    : FSection(length != 0 ? FileLayoutSection::createPlacedContiguous(sourceBegin, parentBegin, length)
                           : FileLayoutSection::createOpenEnded(sourceBegin, parentBegin)),
      FMarker(marker) {}

void Segment::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "MarkerName", markerName(FMarker));
  Log::logField(logger, "Marker", "0x" + Utils::toHexStringOfMinLength(FMarker, 2));
  Log::logField(logger, "FSection", FSection);
}

bool Segment::parseSegment(JpegByteStream&, JpegContainer&) { return true; }

}  // namespace ContentRecognition::Jpeg

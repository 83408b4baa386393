#pragma once

#include "Defragmenter/Jpeg/Impl/Segment.h"

#include <cstdint>
#include <map>

namespace ContentRecognition::Jpeg {

// A frame header, whatever its kind (the marker keeps it): the image size and
// each component's sampling factors, from which the scan works out its MCUs.
// The parse takes any value the fields hold (zero sizes, zero or large
// sampling factors, no component); the scan refuses what it cannot decode.
class SegmentSOF : public Segment {
 public:
  struct ComponentInfo {
    std::uint32_t horizontalSamplingFactor = 0;
    std::uint32_t verticalSamplingFactor = 0;
  };

  SegmentSOF(std::uint8_t marker, std::uint64_t parentBegin, std::uint64_t sourceBegin, std::uint16_t segmentLength)
      : Segment(marker, parentBegin, sourceBegin, std::uint32_t{segmentLength} + 2) {}

  // Reads the header and the component entries from the section's start + 4;
  // false when they run past the data or an identifier repeats. The
  // container is not used.
  [[nodiscard]] bool parseSegment(JpegByteStream& stream, JpegContainer& container) override;

  bool hasComponent(std::uint32_t id) const { return FComponents.count(id) != 0; }
  // Throws std::out_of_range for an id that hasComponent denies.
  const ComponentInfo& component(std::uint32_t id) const { return FComponents.at(id); }
  const std::map<std::uint32_t, ComponentInfo>& components() const { return FComponents; }
  std::uint32_t samplesPerLine() const { return FSamplesPerLine; }
  std::uint32_t numberOfLines() const { return FNumberOfLines; }

 private:
  std::map<std::uint32_t, ComponentInfo> FComponents;
  std::uint32_t FNumberOfLines = 0;
  std::uint32_t FSamplesPerLine = 0;
};

}  // namespace ContentRecognition::Jpeg

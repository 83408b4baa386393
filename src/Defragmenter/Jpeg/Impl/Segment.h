#pragma once

#include "Defragmenter/FileLayoutSection.h"

#include <cstdint>

namespace Log {
class ObjectLogger;
}

namespace ContentRecognition::Jpeg {

class JpegByteStream;
class JpegContainer;

// One marker segment of a candidate JPEG: its marker code and where its bytes
// lie, as a section from its source range (byte-stream positions, starting at
// the marker's 0xFF) to its place in the rebuilt file. Made by the assembler,
// held by shared pointer, parsed once; scan thread only.
class Segment {
 public:
  // length 0 makes an open-ended section whose end the segment sets later;
  // otherwise [sourceBegin, sourceBegin + length) placed at parentBegin.
  Segment(std::uint8_t marker, std::uint64_t parentBegin, std::uint64_t sourceBegin, std::uint32_t length);
  virtual ~Segment() = default;
  Segment(const Segment&) = delete;
  Segment& operator=(const Segment&) = delete;

  // MarkerName, Marker ("0xD8") and FSection.
  virtual void log(Log::ObjectLogger& logger) const;
  // Reads and checks the payload. The plain kinds read nothing and succeed;
  // the stream stays where the assembler put it.
  [[nodiscard]] virtual bool parseSegment(JpegByteStream& stream, JpegContainer& container);
  virtual void setVerboseDebug(bool verbose) { FVerboseDebug = verbose; }

  std::uint8_t marker() const { return FMarker; }
  const FileLayoutSection& section() const { return FSection; }
  bool verboseDebug() const { return FVerboseDebug; }

 protected:
  FileLayoutSection& mutableSection() { return FSection; }

 private:
  FileLayoutSection FSection;
  std::uint8_t FMarker;
  bool FVerboseDebug = false;
};

// The plain kinds: their payload is carried over unchecked. segmentLength is
// the length field as read; the section covers it and the marker.
class SegmentSOI : public Segment {
 public:
  SegmentSOI(std::uint64_t parentBegin, std::uint64_t sourceBegin) : Segment(0xD8, parentBegin, sourceBegin, 2) {}
};

class SegmentEOI : public Segment {
 public:
  SegmentEOI(std::uint64_t parentBegin, std::uint64_t sourceBegin) : Segment(0xD9, parentBegin, sourceBegin, 2) {}
};

// APP0-APP15.
class SegmentAPP : public Segment {
 public:
  SegmentAPP(std::uint8_t marker, std::uint64_t parentBegin, std::uint64_t sourceBegin, std::uint16_t segmentLength)
      : Segment(marker, parentBegin, sourceBegin, std::uint32_t{segmentLength} + 2) {}
};

class SegmentDQT : public Segment {
 public:
  SegmentDQT(std::uint64_t parentBegin, std::uint64_t sourceBegin, std::uint16_t segmentLength)
      : Segment(0xDB, parentBegin, sourceBegin, std::uint32_t{segmentLength} + 2) {}
};

// Every other kind with a length field (TEM, DAC, DNL, DRI, COM, JPGn ...).
class SegmentGeneric : public Segment {
 public:
  SegmentGeneric(std::uint8_t marker, std::uint64_t parentBegin, std::uint64_t sourceBegin,
                 std::uint16_t segmentLength)
      : Segment(marker, parentBegin, sourceBegin, std::uint32_t{segmentLength} + 2) {}
};

}  // namespace ContentRecognition::Jpeg

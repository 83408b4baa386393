#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Log {
class ObjectLogger;
}

namespace ContentRecognition::Jpeg {

class Segment;
class SegmentDHT;
class SegmentSOF;

// One image, SOI to EOI, as its marker segments in file order, beginning at
// parent begin in the rebuilt file. Segments are shared with whoever else
// holds one (the scan keeps the Huffman-table segments it looked up).
// appendSegment keeps the list a well-formed image: SOI first and once, at
// most one frame header and one scan, nothing after EOI. Scan thread only.
class JpegContainer {
 public:
  using const_iterator = std::vector<std::shared_ptr<Segment>>::const_iterator;

  explicit JpegContainer(std::uint64_t parentBegin) : FParentBegin(parentBegin) {}

  // False, logged, and the container unchanged when the ordering refuses it.
  [[nodiscard]] bool appendSegment(const std::shared_ptr<Segment>& segment);

  const_iterator begin() const { return FSegments.begin(); }
  const_iterator end() const { return FSegments.end(); }
  std::size_t segmentCount() const { return FSegments.size(); }

  bool endsWithEOI() const;
  std::uint64_t parentBegin() const { return FParentBegin; }
  // The last segment's logical end; the parent begin while empty.
  std::uint64_t parentEnd() const;
  // The first frame header, of any kind; empty when there is none. The
  // assembler makes each segment's class from its marker, which these casts
  // rely on (the scan's is findSOS, beside SegmentSOS).
  std::shared_ptr<SegmentSOF> findSOF() const;
  // The index-th (from 0) Huffman-table segment in file order.
  std::shared_ptr<SegmentDHT> findDHT(std::uint64_t index) const;
  // Some segment's section has a gap.
  bool isFragmented() const;

  bool verboseDebug() const { return FVerboseDebug; }
  void setVerboseDebug(bool verbose) { FVerboseDebug = verbose; }

  // "FSegments", every segment listed.
  void log(Log::ObjectLogger& logger) const;

 private:
  std::vector<std::shared_ptr<Segment>> FSegments;
  std::uint64_t FParentBegin;
  bool FVerboseDebug = false;
};

}  // namespace ContentRecognition::Jpeg

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace ContentRecognition::Jpeg {

class Segment;

// One image, SOI to EOI, as its marker segments in file order, beginning at
// parent begin in the rebuilt file. Segments are shared with whoever else
// holds one (the scan keeps the Huffman-table segments it looked up).
class JpegContainer {
 public:
  explicit JpegContainer(std::uint64_t parentBegin) : FParentBegin(parentBegin) {}

 private:
  std::vector<std::shared_ptr<Segment>> FSegments;
  std::uint64_t FParentBegin;
  bool FVerboseDebug = false;
};

}  // namespace ContentRecognition::Jpeg

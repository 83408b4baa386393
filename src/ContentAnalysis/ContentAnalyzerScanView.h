#pragma once

#include "BlockIO/SubsetDataView.h"

#include <cstdint>
#include <memory>

namespace ContentRecognition {

// The content scan's moving window: the analyzed view from the current scan
// position to the end of the scanned range. Recognizers made at a position
// read through it, so their offset 0 is the candidate position. The parent
// view is not owned and must outlive it.
class ContentAnalyzerScanView : public Utils::SubsetDataView {
 public:
  ContentAnalyzerScanView(Utils::DataView& parent, std::uint64_t begin, std::uint64_t end)
      : Utils::SubsetDataView(parent, begin, end) {}

  // A new scan view over the same parent, range and begin offset.
  std::unique_ptr<ContentAnalyzerScanView> clone() const;
};

}  // namespace ContentRecognition

#pragma once

#include "BlockIO/SubsetDataView.h"
#include "ContentAnalysis/ScanMemo.h"

#include <cstdint>
#include <memory>

namespace ContentRecognition {

// The content scan's moving window: the analyzed view from the current scan
// position to the end of the scanned range. Recognizers made at a position
// read through it, so their offset 0 is the candidate position. The parent
// view is not owned and must outlive it. It carries the scan's memo, if any,
// to the recognizers.
class ContentAnalyzerScanView : public Utils::SubsetDataView {
 public:
  ContentAnalyzerScanView(Utils::DataView& parent, std::uint64_t begin, std::uint64_t end,
                          std::shared_ptr<ScanMemo> memo = nullptr)
      : Utils::SubsetDataView(parent, begin, end), FMemo(std::move(memo)) {}

  // A new scan view over the same parent, range, begin offset and memo.
  std::unique_ptr<ContentAnalyzerScanView> clone() const;
  ScanMemo* memo() const { return FMemo.get(); }

 private:
  std::shared_ptr<ScanMemo> FMemo;
};

}  // namespace ContentRecognition

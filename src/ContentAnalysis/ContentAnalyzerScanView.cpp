#include "ContentAnalysis/ContentAnalyzerScanView.h"

namespace ContentRecognition {

std::unique_ptr<ContentAnalyzerScanView> ContentAnalyzerScanView::clone() const {
  return std::make_unique<ContentAnalyzerScanView>(parentView(), beginOffset(), endOffset(), FMemo);
}

}  // namespace ContentRecognition

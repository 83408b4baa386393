#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Minolta MRW raws: the block header's length places the raw data, and the
// rows, samples per row and bits per sample of the first header block give
// its size. Nothing else is checked. One file at most, starting at the
// candidate.
class ContentRecognizerMinoltaMRW final : public ContentRecognizer {
 public:
  explicit ContentRecognizerMinoltaMRW(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

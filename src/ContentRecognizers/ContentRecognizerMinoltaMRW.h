#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Minolta MRW raws: the block header's length places the raw data, and the
// rows, samples per row and bits per sample of the first header block give
// its size. The header blocks are walked: the file is verified as far as
// they reach without a break (the raw data's start when whole), and the scan
// ends it at the next file found past that. One file at most, starting at
// the candidate.
class ContentRecognizerMinoltaMRW final : public ContentRecognizer {
 public:
  explicit ContentRecognizerMinoltaMRW(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Flash video, measured by FileInf::FLVParser: at least two chained tags, the
// file ending right after the size field that follows the last good tag. One
// file at most, starting at the candidate.
class ContentRecognizerFLV final : public ContentRecognizer {
 public:
  explicit ContentRecognizerFLV(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Paint Shop Pro pictures, measured by FileInf::PSPParser to the end of their
// chain of blocks. One file at most, starting at the candidate.
class ContentRecognizerPaintShopPro final : public ContentRecognizer {
 public:
  explicit ContentRecognizerPaintShopPro(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

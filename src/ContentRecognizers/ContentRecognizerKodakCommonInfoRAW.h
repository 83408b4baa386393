#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Kodak CommonInfo raw pictures, sized from three header fields: the u16 at
// 84 plus the product of the u16 values at 88 and 90. Nothing else is
// checked; the analyzer's size limits drop what the fields make absurd. A
// candidate too short for the fields throws Utils::DataAccessError.
class ContentRecognizerKodakCommonInfoRAW final : public ContentRecognizer {
 public:
  explicit ContentRecognizerKodakCommonInfoRAW(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

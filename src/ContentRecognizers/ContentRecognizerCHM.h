#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Compiled HTML help ("ITSF"), sized from its header: the u64 at 56 locates
// the first header section, whose second u64 is the file length. A section
// offset so large that the length's position wraps gives no file; one behind
// the view throws Utils::DataAccessError.
class ContentRecognizerCHM final : public ContentRecognizer {
 public:
  explicit ContentRecognizerCHM(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// ARJ archives, confirmed and measured by FileInf::ARJParser: the end of the
// end-of-archive header, or the position where the header chain breaks off.
class ContentRecognizerArchiverTellmar final : public ContentRecognizer {
 public:
  explicit ContentRecognizerArchiverTellmar(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

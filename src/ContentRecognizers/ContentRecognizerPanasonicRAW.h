#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Panasonic and Leica raws (RW2 and RAW): a TIFF structure behind the
// header "IIU" and a zero byte. The TIFF analyzer of the file-information
// library tells the two apart by the raw format version and measures them.
// One file at most, starting at the candidate.
class ContentRecognizerPanasonicRAW final : public ContentRecognizer {
 public:
  explicit ContentRecognizerPanasonicRAW(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

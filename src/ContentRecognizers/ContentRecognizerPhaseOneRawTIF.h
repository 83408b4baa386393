#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Phase One raw pictures: the "Raw" tag behind the byte-order mark, and the
// image directory, whose last entry ends the file.
class ContentRecognizerPhaseOneRawTIF final : public ContentRecognizer {
 public:
  explicit ContentRecognizerPhaseOneRawTIF(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

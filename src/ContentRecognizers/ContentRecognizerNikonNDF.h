#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Nikon NDF files: "NDF0", a length-prefixed Exif block, then a JPEG stream;
// the file ends right after the first end-of-image marker behind the Exif
// block. One file at most, starting at the candidate.
class ContentRecognizerNikonNDF final : public ContentRecognizer {
 public:
  explicit ContentRecognizerNikonNDF(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

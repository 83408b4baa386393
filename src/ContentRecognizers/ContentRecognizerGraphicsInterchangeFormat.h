#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// GIF pictures ("GIF87a", "GIF89a"). Validation compares the version
// signature only; the size comes from a walk over the block introducers and
// sub-block lengths up to the trailer, reading neither colour tables nor
// image data. A walk that meets an unknown introducer, runs past the data or
// past the type's largest size gives no file.
class ContentRecognizerGraphicsInterchangeFormat final : public ContentRecognizer {
 public:
  explicit ContentRecognizerGraphicsInterchangeFormat(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  bool doRecognize() override;
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

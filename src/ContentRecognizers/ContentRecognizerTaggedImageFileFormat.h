#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// TIFF pictures and the camera raws built on TIFF (DNG, CR2, NEF, ARW, ...):
// the TIFF analyzer of the file-information library decides the type and the
// size, this class only reports what it decided. One file at most, starting
// at the candidate.
class ContentRecognizerTaggedImageFileFormat final : public ContentRecognizer {
 public:
  explicit ContentRecognizerTaggedImageFileFormat(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// RIFF files (little-endian "RIFF") and their big-endian RIFX kin: the size
// field of the header plus its 8 bytes, the type from the form type (AVI,
// WAVE, WebP, ...; an unknown form is reported as plain RIFF). The chunks
// inside are not walked.
class ContentRecognizerResourceInterchangeFileFormat final : public ContentRecognizer {
 public:
  explicit ContentRecognizerResourceInterchangeFileFormat(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Adobe Director compressed resources ("XFIR", a little-endian RIFX): the
// length behind the signature plus the 8 header bytes. Nothing inside is
// checked.
class ContentRecognizerAdobeDirectorCompressedResource final : public ContentRecognizer {
 public:
  explicit ContentRecognizerAdobeDirectorCompressedResource(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

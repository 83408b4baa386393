#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// JPEG pictures that open with a JFIF APP0 segment. A picture whose APP0 is
// followed directly by an Exif segment is left to the Exif JPEG type; the
// rest are measured by the JPEG marker walk (chained pictures included) and
// always reported as JFIF.
class ContentRecognizerJFIFJPEG final : public ContentRecognizer {
 public:
  explicit ContentRecognizerJFIFJPEG(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

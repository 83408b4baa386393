#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Dolby Digital (AC-3) elementary streams, measured by FileInf::AC3Parser over
// at least 100 sync frames. The signature is two bytes, so a candidate must
// first hold a valid frame header followed by a second one before a parser is
// built. A stream that ends with the device is measured to that end. One file
// at most, starting at the candidate.
class ContentRecognizerDolbyDigital final : public ContentRecognizer {
 public:
  explicit ContentRecognizerDolbyDigital(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

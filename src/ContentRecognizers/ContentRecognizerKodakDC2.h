#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Kodak DC2 pictures: two 0xFF bytes at 28 confirm the header, whose
// little-endian field at 6 holds the file size.
class ContentRecognizerKodakDC2 final : public ContentRecognizer {
 public:
  explicit ContentRecognizerKodakDC2(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

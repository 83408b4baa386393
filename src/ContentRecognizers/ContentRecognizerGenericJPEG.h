#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// JPEG pictures that no more specific JPEG type claimed: the first marker
// must be a Huffman table or an application segment; the application segments
// that follow are stepped over, and the picture ends right after the first
// end-of-image marker from there, within the type's largest size. No marker,
// no file.
class ContentRecognizerGenericJPEG final : public ContentRecognizer {
 public:
  explicit ContentRecognizerGenericJPEG(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

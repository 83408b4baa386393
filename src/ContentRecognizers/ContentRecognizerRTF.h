#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Rich Text Format documents: the brace nesting from the first brace to the
// one that closes it, read in 512-byte pages; a byte of 0x80 or above ends the
// text. A CR LF NUL behind the closing brace belongs to the file.
class ContentRecognizerRTF final : public ContentRecognizer {
 public:
  explicit ContentRecognizerRTF(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

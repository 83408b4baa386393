#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Fujifilm RAF raws: the end of the raw sensor data from the header, plus
// one further length in the longer header (told by the absence of a JPEG
// start in its bytes 108 to 135). Reads nothing beyond the first 136 bytes.
// One file at most, starting at the candidate.
class ContentRecognizerFujifilmRAF final : public ContentRecognizer {
 public:
  explicit ContentRecognizerFujifilmRAF(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

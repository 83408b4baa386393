#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// RealAudio files (".ra" 0xFD) of version 3 or 4, sized by FileInf::RAParser
// from the header's length fields alone (the data is not walked); a size past
// the end of the data is clipped there by the analyzer. One file at most,
// starting at the candidate.
class ContentRecognizerRealAudio final : public ContentRecognizer {
 public:
  explicit ContentRecognizerRealAudio(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

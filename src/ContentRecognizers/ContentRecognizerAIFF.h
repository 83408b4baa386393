#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// IFF files ("FORM"): AIFF, AIFF-C, 8SVX, 16SV, ILBM, ANIM or plain IFF by
// the form type, measured by FileInf::AIFFParser from the form header. A
// form size past the end of the data is clipped there by the analyzer. One
// file at most, starting at the candidate.
class ContentRecognizerAIFF final : public ContentRecognizer {
 public:
  explicit ContentRecognizerAIFF(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

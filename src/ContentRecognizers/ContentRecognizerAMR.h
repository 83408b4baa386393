#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// AMR speech ("#!AMR" and a line feed), measured by FileInf::AMRParser to
// the end of its last whole frame; the magic without a frame after it gives
// no file. One file at most, starting at the candidate.
class ContentRecognizerAMR final : public ContentRecognizer {
 public:
  explicit ContentRecognizerAMR(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// RAR archives before RAR 5, measured by FileInf::RARParser: the block chain
// up to the end-of-archive block, or to where the data ends. One file at
// most, starting at the candidate.
class ContentRecognizerRoshalArchive final : public ContentRecognizer {
 public:
  explicit ContentRecognizerRoshalArchive(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

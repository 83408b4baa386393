#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Magic Lantern Video, measured by FileInf::MLVParser: the chain of blocks
// behind the "MLVI" header, ending behind the last good block. One file at
// most, starting at the candidate.
class ContentRecognizerMagicLantern final : public ContentRecognizer {
 public:
  explicit ContentRecognizerMagicLantern(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

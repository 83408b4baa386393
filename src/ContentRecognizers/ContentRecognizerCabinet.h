#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Microsoft cabinet archives: the size of the whole cabinet from its header.
// Nothing inside is checked.
class ContentRecognizerCabinet final : public ContentRecognizer {
 public:
  explicit ContentRecognizerCabinet(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

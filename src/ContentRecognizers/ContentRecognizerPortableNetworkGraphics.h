#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// PNG pictures: the chunk chain from the signature to the "IEND" chunk,
// stepping over chunk data; every chunk type must be four ASCII letters.
class ContentRecognizerPortableNetworkGraphics final : public ContentRecognizer {
 public:
  explicit ContentRecognizerPortableNetworkGraphics(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Foveon X3F pictures: the file ends with a "SECd" directory section whose
// offset is stored in the file's last 4 bytes, at most 512 bytes behind the
// tag. The first tag followed by a copy of its own offset ends the file.
class ContentRecognizerFoveonX3F final : public ContentRecognizer {
 public:
  explicit ContentRecognizerFoveonX3F(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

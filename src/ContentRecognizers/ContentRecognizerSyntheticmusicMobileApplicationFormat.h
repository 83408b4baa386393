#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// SMAF (Yamaha mobile music) files: the big-endian length behind "MMMD"
// plus the 8 header bytes. Nothing inside is checked.
class ContentRecognizerSyntheticmusicMobileApplicationFormat final : public ContentRecognizer {
 public:
  explicit ContentRecognizerSyntheticmusicMobileApplicationFormat(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

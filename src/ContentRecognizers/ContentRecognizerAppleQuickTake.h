#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Apple QuickTake pictures ("qktk", "qktn"), measured by FileInf::QTKParser.
// A picture whose size the parser cannot find gives no file.
class ContentRecognizerAppleQuickTake final : public ContentRecognizer {
 public:
  explicit ContentRecognizerAppleQuickTake(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// AutoCAD drawings, measured by FileInf::DWGParser by their version's rule.
// Only a drawing measured in full gives a file (not one whose preview image
// end is missing); the parser searches no further than the type's maximum.
class ContentRecognizerAutocadDrawing final : public ContentRecognizer {
 public:
  explicit ContentRecognizerAutocadDrawing(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

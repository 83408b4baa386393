#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// PDF, Illustrator and EPS files, measured by FileInf::PDFParser to the end
// of their last end marker and typed by it. The marker search stops at the
// type's maximum size, so a candidate without one costs at most that much
// reading. One file at most, starting at the candidate.
class ContentRecognizerPDF final : public ContentRecognizer {
 public:
  explicit ContentRecognizerPDF(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// ZIP archives, measured by FileInf::ZIPParser from the first local header to
// the end of the end record, or to where the member walk stopped when the
// central directory is missing or cut. Office Open XML, StarOffice and Java
// archives are reported as plain ZIP archives. One file at most, starting at
// the candidate.
class ContentRecognizerZIP final : public ContentRecognizer {
 public:
  explicit ContentRecognizerZIP(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

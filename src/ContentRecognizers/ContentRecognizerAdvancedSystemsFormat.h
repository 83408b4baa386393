#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// ASF files (Windows Media audio and video), measured and typed (ASF, WMA or
// WMV by their streams) by FileInf::ASFParser: the file ends with the last
// object its walks step over, never past the view. A header walk that stops
// early still gives a file; a first object that cannot be read gives none.
// One file at most, starting at the candidate.
class ContentRecognizerAdvancedSystemsFormat final : public ContentRecognizer {
 public:
  explicit ContentRecognizerAdvancedSystemsFormat(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Sinar IA images: a directory of 1 to 32 entries, each the offset and size
// of one stored block; the file reaches to the farthest block end or the
// directory's end. Validates the candidate: without a block of any size it
// is no file. One file at most, starting at the candidate.
class ContentRecognizerSinarIA final : public ContentRecognizer {
 public:
  explicit ContentRecognizerSinarIA(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

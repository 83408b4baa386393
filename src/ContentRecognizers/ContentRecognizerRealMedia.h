#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// RealMedia files, measured and typed (video or audio) by FileInf::RMParser:
// the file ends where its chunk walk ends, never past the view. A file-header
// size of 0 measures nothing and adds no file. One file at most, starting at
// the candidate.
class ContentRecognizerRealMedia final : public ContentRecognizer {
 public:
  explicit ContentRecognizerRealMedia(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Placeable Windows metafiles and enhanced metafiles, measured by
// FileInf::WMFParser from the size their header states. Both are reported as
// the type's first file type (WMF). One file at most, starting at the candidate.
class ContentRecognizerWindowsMetaFile final : public ContentRecognizer {
 public:
  explicit ContentRecognizerWindowsMetaFile(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

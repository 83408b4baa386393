#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Windows icons and cursors, measured and typed (ICO or CUR) by
// FileInf::ICOParser: the end of the furthest image of the directory. An icon
// with no directory entries measures 0 and gives no file.
class ContentRecognizerIconCursor final : public ContentRecognizer {
 public:
  explicit ContentRecognizerIconCursor(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

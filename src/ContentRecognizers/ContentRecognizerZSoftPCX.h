#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// PCX pictures: a 128-byte header, run-length coded lines counted until they
// give the bytes the header promises (planes × bytes per line × lines), and
// for 8-bit single-plane pictures the 769-byte palette marked by 0x0C. The
// pixels are not decoded.
class ContentRecognizerZSoftPCX final : public ContentRecognizer {
 public:
  explicit ContentRecognizerZSoftPCX(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

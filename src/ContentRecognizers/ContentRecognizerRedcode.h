#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Redcode R3D raw video, measured by FileInf::R3DParser: a "RED2" atom below
// 4096 bytes at the candidate, then atoms at 4096-byte steps up to the first
// that is not one. The size is where that walk stops, clipped to the end of
// the device; the type is the parser's (R3D). One file at most, starting at
// the candidate.
class ContentRecognizerRedcode final : public ContentRecognizer {
 public:
  explicit ContentRecognizerRedcode(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

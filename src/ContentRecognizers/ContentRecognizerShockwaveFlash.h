#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Flash movies, plain ("FWS") or compressed ("CWS"), measured by
// FileInf::SWFParser: a plain movie by its header's length field (the
// analyzer clips it to the view), a compressed one up to the end of its zlib
// stream, which must deliver the whole body the header announces. One file
// at most, starting at the candidate.
class ContentRecognizerShockwaveFlash final : public ContentRecognizer {
 public:
  explicit ContentRecognizerShockwaveFlash(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// MPEG-1 and MPEG-2 program streams (MPG, VOB, Canon MOD), measured by
// FileInf::MPEGPSParser from the pack start code at the candidate: to the
// program end code (streams joined by 0xFF filler count as one), to the end
// of the last packet before bytes that form no packet, or to the end of the
// device for a stream that runs into it. The type is the parser's (MPEG1,
// MPEG2 or MOD). One file at most, starting at the candidate; the scan takes
// no pack inside an accepted stream for a new one.
class ContentRecognizerMPEG final : public ContentRecognizer {
 public:
  explicit ContentRecognizerMPEG(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

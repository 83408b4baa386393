#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// MXF video, measured by FileInf::MXFParser: the chain of KLV packets from
// the header partition, ending behind the last packet with a SMPTE label (or
// where the data ends). One file at most, starting at the candidate.
class ContentRecognizerMXF final : public ContentRecognizer {
 public:
  explicit ContentRecognizerMXF(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// DSS and DS2 dictation recordings, measured by FileInf::DSSParser to the
// last whole 512-byte block that repeats the first audio block's tag bytes;
// the type (DSS or DS2) is the parser's. One file at most, starting at the
// candidate.
class ContentRecognizerDigitalSpeechStandard final : public ContentRecognizer {
 public:
  explicit ContentRecognizerDigitalSpeechStandard(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

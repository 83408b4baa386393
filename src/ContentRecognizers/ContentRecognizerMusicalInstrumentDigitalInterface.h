#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Standard MIDI files: the header's track count of "MTrk" chunks walked from
// offset 14; the file ends behind the last one counted, or before the first
// chunk of another kind.
class ContentRecognizerMusicalInstrumentDigitalInterface final : public ContentRecognizer {
 public:
  explicit ContentRecognizerMusicalInstrumentDigitalInterface(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

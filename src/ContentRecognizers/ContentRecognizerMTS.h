#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// MPEG transport streams: a run of equally long packets (188 to 207 bytes,
// the sync byte 0x47 first or behind a 4-byte prefix). Confirms 200 packets,
// then counts them in jumps of 2048 and single steps, so that a long stream
// is measured without reading every packet.
class ContentRecognizerMTS final : public ContentRecognizer {
 public:
  explicit ContentRecognizerMTS(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

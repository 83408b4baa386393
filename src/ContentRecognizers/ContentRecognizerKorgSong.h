#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Korg song files ("KORG"). Validation tests two bytes of the signature
// record; the analysis checks the 1064-byte header's entry and slot tables
// and its block sums, takes the size from them and, where the header points
// there, extends the file over the 484-byte records that follow.
class ContentRecognizerKorgSong final : public ContentRecognizer {
 public:
  explicit ContentRecognizerKorgSong(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  bool doRecognize() override;
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

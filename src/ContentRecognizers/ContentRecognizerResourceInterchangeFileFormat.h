#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// RIFF files (little-endian "RIFF") and their big-endian RIFX kin: the size
// field of the header plus its 8 bytes, the type from the form type (AVI,
// WAVE, WebP, ...; an unknown form is reported as plain RIFF). The chunks at
// the top level are walked to verify the size: where they stop short of it
// (zeros, another file's bytes), the rest is only claimed, and the scan ends
// the file at the next file it finds there.
class ContentRecognizerResourceInterchangeFileFormat final : public ContentRecognizer {
 public:
  explicit ContentRecognizerResourceInterchangeFileFormat(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;

 private:
  // How far the chunks from offset 12 cover [0, claimEnd) without a break:
  // verifiedAll when they reach its end or run off the view, else the start
  // of the first chunk that is none (an id not four printable letters, a
  // nested RIFF header, a size past the claim) or where the walk gave up.
  std::uint64_t verifiedLength(std::uint64_t claimEnd, bool littleEndian);
};

}  // namespace ContentRecognition

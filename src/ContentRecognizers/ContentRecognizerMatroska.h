#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Matroska (MKV) and WebM movies, measured by FileInf::MatroskaParser: the
// EBML header and the Segment behind it. A Segment of known size ends the
// file; where its walk stopped before that end (a file stored in pieces, a
// damaged element), the rest is only claimed, and the scan ends the file at
// the next file it finds inside the claim. A Segment of unknown size (a live
// recording) ends behind its last Matroska element. One file at most.
class ContentRecognizerMatroska final : public ContentRecognizer {
 public:
  explicit ContentRecognizerMatroska(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

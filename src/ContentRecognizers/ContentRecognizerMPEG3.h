#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// MPEG audio (MPEG-1, -2 and 2.5, Layers I to III) behind an optional ID3
// tag, with the Lyrics3 and ID3 tags behind its frames, measured by
// FileInf::MP3Parser: at least 100 chained frames. A candidate whose first
// bytes are neither "ID3" nor a frame header is refused before any parser is
// built: the type's one-byte signature FF matches at every 0xFF byte of a
// disk. One file at most, starting at the candidate.
class ContentRecognizerMPEG3 final : public ContentRecognizer {
 public:
  explicit ContentRecognizerMPEG3(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);
  // Whether a candidate whose first FileInf::MP3FrameHeader::size bytes are
  // `head` is looked at further: "ID3" or a frame header. Nothing else
  // decides a refusal.
  static bool mayBegin(const std::uint8_t* head);
  // A run of one value is neither (FF FF FF FF has bitrate index 15).
  static bool refusesConstantRun(std::uint8_t value);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

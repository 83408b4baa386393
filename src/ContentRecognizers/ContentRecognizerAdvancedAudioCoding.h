#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// AAC in ADTS framing behind an optional ID3 tag, with the Lyrics3 and ID3
// tags behind its frames, measured by FileInf::AACParser: at least 100
// chained frames. A candidate whose first bytes are neither "ID3" nor an ADTS
// header is refused before any parser is built: the type's one-byte
// signature FF matches at every 0xFF byte of a disk. One file at most,
// starting at the candidate.
class ContentRecognizerAdvancedAudioCoding final : public ContentRecognizer {
 public:
  explicit ContentRecognizerAdvancedAudioCoding(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);
  // Whether a candidate whose first FileInf::AACFrameHeader::size bytes are
  // `head` is looked at further: "ID3" or an ADTS header. Nothing else
  // decides a refusal.
  static bool mayBegin(const std::uint8_t* head);
  // A run of one value is neither (FF gives layer 3, where ADTS has 0).
  static bool refusesConstantRun(std::uint8_t value);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Olympus raws: a TIFF structure behind the maker's own header ("IIRO",
// "IIRS" or "MMOR"). The TIFF analyzer of the file-information library types
// and measures it; a standard TIFF, which also reaches this type through its
// two-byte "MM" signature, is left to the TIFF type. One file at most,
// starting at the candidate.
class ContentRecognizerOlympusORF final : public ContentRecognizer {
 public:
  explicit ContentRecognizerOlympusORF(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

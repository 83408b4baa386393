#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Ogg containers ("OggS", a stream's first page), measured by
// FileInf::OGGParser over the pages of every stream that begins with the
// file, up to the page where the last of them ends, or to the last whole page
// before the data ends. Streams that follow one another are separate files.
// One file at most, starting at the candidate.
class ContentRecognizerOGG final : public ContentRecognizer {
 public:
  explicit ContentRecognizerOGG(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

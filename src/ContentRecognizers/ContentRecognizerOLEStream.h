#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// OLE2 compound files (Word, Excel, PowerPoint, Publisher, Ichitaro and other
// documents), measured by FileInf::OLEStreamParser from the sectors its
// tables reference and typed by the names of its streams. The parser reads
// no further than the type's maximum size: a larger file would be refused
// anyway. One file at most, starting at the candidate.
class ContentRecognizerOLEStream final : public ContentRecognizer {
 public:
  explicit ContentRecognizerOLEStream(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

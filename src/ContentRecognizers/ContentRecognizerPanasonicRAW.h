#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Panasonic and Leica raws (RW2 and RAW): a TIFF structure behind the
// header "IIU" and a zero byte. The TIFF analyzer of the file-information
// library tells the two apart by the raw format version and measures them.
// The raw data, last in the file, is sized from the picture's dimensions:
// only the structure in front of it is verified, and the scan ends the file
// at the next file it finds inside the raw data. One file at most, starting
// at the candidate.
class ContentRecognizerPanasonicRAW final : public ContentRecognizer {
 public:
  explicit ContentRecognizerPanasonicRAW(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

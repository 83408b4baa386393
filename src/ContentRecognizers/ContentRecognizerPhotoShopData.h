#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Photoshop documents (and Sinar CS1 images, stored in the same layout and
// told apart by three fixed sizes): the header, three length-prefixed
// sections, then the image data, measured from the row-length table (RLE) or
// from the dimensions (raw). One file at most, starting at the candidate.
class ContentRecognizerPhotoShopData final : public ContentRecognizer {
 public:
  explicit ContentRecognizerPhotoShopData(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Camera JPEGs: pictures whose application segments right after SOI lead to
// an Exif segment, multi-picture files (MPO) included. The JPEG marker walk
// measures the picture; the Exif block's TIFF structure, an embedded second
// picture at an aligned offset and known camera trailers may extend it, and a
// few camera models whose Exif segment is followed by raw data are sized by
// fixed rules. One file at most, starting at the candidate.
class ContentRecognizerExifJPEG final : public ContentRecognizer {
 public:
  explicit ContentRecognizerExifJPEG(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

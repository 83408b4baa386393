#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

#include <cstdint>

namespace ContentRecognition {

// Windows bitmaps ("BM"; "BR" is reported as BMPRaw) with the 12-byte core
// header or the 40-byte Windows 3 header and uncompressed rows: the pixel
// data offset plus the rows, each padded to 4 bytes. Later header versions
// and compressed pictures are no file of this type.
class ContentRecognizerBitmap final : public ContentRecognizer {
 public:
  explicit ContentRecognizerBitmap(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

// Bits per pixel of an uncompressed bitmap this type measures: 1, 4, 8, 16, 24.
bool validBPP(std::uint16_t bitsPerPixel);

}  // namespace ContentRecognition

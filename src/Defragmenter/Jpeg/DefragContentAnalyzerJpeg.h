#pragma once

#include "Defragmenter/DefragContentAnalyzer.h"

#include <cstdint>

namespace ContentRecognition::Jpeg {

// One candidate JPEG at a header: the assembler reads it through this view
// (offset 0 the header) and its segments become the layout, the scan's
// section with the gaps its decoding found. Answers 0 or 2, never 1.
class DefragContentAnalyzerJpeg : public DefragContentAnalyzer {
 public:
  using DefragContentAnalyzer::DefragContentAnalyzer;

  // Catches the view's read errors and every other exception of the
  // assembly: "Exception during analysis" and 2.
  std::uint8_t assembleFile() override;
  // Exif JPEG, for JFIF files too.
  FileInf::EFileType fileType() const override { return FileInf::ftExifJPEG; }
};

}  // namespace ContentRecognition::Jpeg

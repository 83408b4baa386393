#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

#include <cstdint>

namespace ContentRecognition {

// Canon CRW raws (CIFF): the root heap runs to the end of the file and ends
// with the offset of its directory, which ends right where that offset
// begins. The trailer is looked for in a 24 KiB window from the camera
// maker's name (which must lie at 1024 or beyond), and in one more window
// behind the first trailer found. One file at most, starting at the
// candidate.
class ContentRecognizerCanonCRW final : public ContentRecognizer {
 public:
  explicit ContentRecognizerCanonCRW(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;

 private:
  // The first position in [from, from + window) that holds a root heap
  // trailer, or notFound. Throws Utils::DataAccessError when the four bytes
  // at a position before that one cannot be read.
  std::uint64_t findRootHeapTrailer(std::uint64_t from);
  // Whether `directoryOffset`, stored at `position`, points at a directory
  // that ends at `position` and holds at least two raw-data entries.
  bool isRootHeapTrailer(std::uint64_t position, std::uint32_t directoryOffset);
  std::uint16_t value16(const std::uint8_t* bytes) const;
  std::uint32_t value32(const std::uint8_t* bytes) const;

  bool FBigEndian = false;
  std::uint32_t FHeaderLength = 0;  // where the root heap starts
};

}  // namespace ContentRecognition

#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

#include <cstdint>

namespace ContentRecognition {

// POSIX ustar (tar) archives, found by "ustar" at offset 257: the 512-byte
// member headers are walked from the candidate, each followed by its data
// padded to 512 bytes, up to the first header whose numeric fields are not
// octal text. After the two zero blocks that end an archive only the zero
// padding of its last 10240-byte record belongs to it. An archive cut by the
// end of the data is kept as far as its headers were walked.
class ContentRecognizerTapeArchive final : public ContentRecognizer {
 public:
  explicit ContentRecognizerTapeArchive(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

  // The member size of the header at offset, or -1 when the header fails the
  // numeric-field test. Throws Utils::DataAccessError when the view cannot
  // give the header.
  std::int64_t readHeaderSize(std::uint64_t offset);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition

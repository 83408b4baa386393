#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

#include <cstdint>

namespace ContentRecognition {

// Scratch 1.x projects ("ScratchV02"): the section the header sizes is
// skipped, the object table behind it is walked field by field (each field
// code knows its length and nesting), and the file ends at the table's end
// rounded up to 512 bytes. No value is decoded. A walk that meets an unknown
// code, nests deeper than 64 levels or passes the type's largest size gives
// no file.
class ContentRecognizerScratch1 final : public ContentRecognizer {
 public:
  explicit ContentRecognizerScratch1(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;

 private:
  // Walks the field whose code stands at position, with its nested fields,
  // and leaves position behind it; false when the walk cannot go on. Throws
  // Utils::DataAccessError when the view cannot give a code or count.
  [[nodiscard]] bool skipField(std::uint64_t& position, unsigned depth);
};

}  // namespace ContentRecognition

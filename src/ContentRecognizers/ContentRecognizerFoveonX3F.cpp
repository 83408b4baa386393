#include "ContentRecognizers/ContentRecognizerFoveonX3F.h"

#include "ContentAnalysis/ContentTypeTable.h"

namespace ContentRecognition {

namespace {

// How far behind its "SECd" tag the copy of the tag's offset may lie.
constexpr std::uint64_t kDirectoryWindow = 512;
constexpr std::uint64_t kTagSize = 4;

}  // namespace

ContentRecognizerFoveonX3F::ContentRecognizerFoveonX3F(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrFoveonX3F]) {}

ContentRecognizer* ContentRecognizerFoveonX3F::create(Utils::DataView* view) { return new ContentRecognizerFoveonX3F(view); }

ErrorCodes::EResult ContentRecognizerFoveonX3F::doAnalyze() {
  const std::uint64_t limit = definition()->MaxAllowedSize;
  std::uint64_t start = 0;
  for (;;) {
    const std::uint64_t tag = findSearchPattern(0, start, limit);
    if (tag == notFound) break;
    const auto offset = static_cast<std::uint32_t>(tag);
    const std::uint8_t copy[4] = {static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(offset >> 8),
                                  static_cast<std::uint8_t>(offset >> 16), static_cast<std::uint8_t>(offset >> 24)};
    const std::uint64_t end = find(copy, sizeof copy, tag, tag + kDirectoryWindow);
    if (end != notFound) {
      addRecognizedFile(definition()->FileTypes[0], end + sizeof copy, "");
      return ErrorCodes::resOK;
    }
    start = tag + kTagSize;
  }
  // No tag was followed by its offset: the file ends behind the last tag
  // found (none found: size 0, no file).
  addRecognizedFile(definition()->FileTypes[0], start, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition

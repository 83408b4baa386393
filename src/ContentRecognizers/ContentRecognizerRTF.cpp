#include "ContentRecognizers/ContentRecognizerRTF.h"

#include "ContentAnalysis/ContentTypeTable.h"

namespace ContentRecognition {

namespace {

constexpr std::uint32_t kPage = 512;

}  // namespace

ContentRecognizerRTF::ContentRecognizerRTF(Utils::DataView* view) : ContentRecognizer(view, &contentTypeTable[ctrRTF]) {}

ContentRecognizer* ContentRecognizerRTF::create(Utils::DataView* view) { return new ContentRecognizerRTF(view); }

ErrorCodes::EResult ContentRecognizerRTF::doAnalyze() {
  // A document longer than the largest size would be refused: the walk gives
  // up there instead of stepping over zero bytes to the end of the device.
  const std::uint64_t limit = definition()->MaxAllowedSize;
  std::uint64_t p = 0;
  std::int32_t depth = 0;
  bool escaped = false;
  bool done = false;
  const char* page = nullptr;
  while (!done) {
    if (p % kPage == 0) {
      if (p > limit) return ErrorCodes::resOK;
      page = view()->atpnothrow<char>(p, kPage);
      if (page == nullptr) break;
    }
    const auto c = static_cast<std::uint8_t>(page[p % kPage]);
    if (c == '\\') {
      // "\\" is a backslash of the text: the brace behind it is a real one.
      escaped = !escaped;
    } else if (c == '{') {
      if (!escaped) ++depth;
      escaped = false;
    } else if (c == '}') {
      if (!escaped) --depth;
      escaped = false;
      if (depth == 0) done = true;
    } else {
      escaped = false;
      if (c >= 0x80) break;  // not part of the text
    }
    ++p;
  }
  // The CR LF NUL some writers put behind the last brace, where the data
  // holds three more bytes: a document that ends with the device is found.
  const std::uint8_t* tail = view()->atpnothrow<std::uint8_t>(p, 3);
  if (tail != nullptr && tail[0] == 0x0D && tail[1] == 0x0A && tail[2] == 0x00) p += 3;
  addRecognizedFile(definition()->FileTypes[0], p, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition

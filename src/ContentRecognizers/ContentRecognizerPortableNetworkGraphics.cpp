#include "ContentRecognizers/ContentRecognizerPortableNetworkGraphics.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "Foundation/ByteOrder.h"

#include <cstring>

namespace ContentRecognition {

namespace {

// A chunk's length (big-endian) and type; its data and CRC follow.
struct PngChunkHeader {
  std::uint8_t length[4];
  std::uint8_t type[4];
};

constexpr std::uint64_t kSignatureSize = 8;
constexpr std::uint64_t kChunkOverhead = 12;  // header and CRC

bool asciiLetter(std::uint8_t c) { return (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A); }

}  // namespace

ContentRecognizerPortableNetworkGraphics::ContentRecognizerPortableNetworkGraphics(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrPortableNetworkGraphics]) {}

ContentRecognizer* ContentRecognizerPortableNetworkGraphics::create(Utils::DataView* view) {
  return new ContentRecognizerPortableNetworkGraphics(view);
}

ErrorCodes::EResult ContentRecognizerPortableNetworkGraphics::doAnalyze() {
  // A picture beyond the largest size would be refused: a chain of small
  // chunks over a large device is not walked to its end for nothing.
  const std::uint64_t limit = definition()->MaxAllowedSize;
  for (std::uint64_t p = kSignatureSize; p <= limit;) {
    const PngChunkHeader chunk = at<PngChunkHeader>(p);
    if (std::memcmp(chunk.type, "IEND", 4) == 0) {
      addRecognizedFile(definition()->FileTypes[0], p + kChunkOverhead, "");
      return ErrorCodes::resOK;
    }
    for (const std::uint8_t c : chunk.type)
      if (!asciiLetter(c)) return ErrorCodes::resOK;
    p += kChunkOverhead + Utils::loadBE32(chunk.length);
  }
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition

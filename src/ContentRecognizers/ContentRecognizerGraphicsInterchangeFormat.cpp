#include "ContentRecognizers/ContentRecognizerGraphicsInterchangeFormat.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "Foundation/Log.h"

#include <cstring>

namespace ContentRecognition {

namespace {

// The logical screen descriptor behind the six-byte version signature.
struct GIFLogicalScreenDescriptor {
  std::uint8_t bytes[7];

  std::uint8_t packed() const { return bytes[4]; }
};

constexpr std::uint64_t kDescriptorEnd = 13;

constexpr std::uint8_t kExtension = 0x21;
constexpr std::uint8_t kImage = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kPadding = 0x01;

// Bytes of the colour table a packed byte announces (bit 7), else 0.
std::uint64_t colourTableBytes(std::uint8_t packed) {
  return (packed & 0x80) != 0 ? 3u << ((packed & 0x07) + 1) : 0;
}

}  // namespace

ContentRecognizerGraphicsInterchangeFormat::ContentRecognizerGraphicsInterchangeFormat(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrGraphicsInterchangeFormat]) {}

ContentRecognizer* ContentRecognizerGraphicsInterchangeFormat::create(Utils::DataView* view) {
  return new ContentRecognizerGraphicsInterchangeFormat(view);
}

bool ContentRecognizerGraphicsInterchangeFormat::doRecognize() {
  const char* version = at<char>(0, 6);
  return std::memcmp(version, "GIF87a", 6) == 0 || std::memcmp(version, "GIF89a", 6) == 0;
}

ErrorCodes::EResult ContentRecognizerGraphicsInterchangeFormat::doAnalyze() {
  const GIFLogicalScreenDescriptor screen = at<GIFLogicalScreenDescriptor>(6);
  // Every position the walk reads at is a byte of the file: once it reaches
  // the largest size the file would be refused, so the walk ends there with
  // no file instead of reading megabytes of whatever follows.
  const std::uint64_t limit = definition()->MaxAllowedSize;
  std::uint64_t p = kDescriptorEnd + colourTableBytes(screen.packed());
  for (;;) {
    if (p >= limit) return ErrorCodes::resOK;
    const std::uint8_t introducer = at<std::uint8_t>(p++);
    if (introducer == kTrailer) break;
    if (introducer == kPadding) continue;
    if (introducer == kExtension) {
      ++p;  // the label
    } else if (introducer == kImage) {
      // Left, top, width and height, then the packed byte and the LZW code
      // size; the local colour table lies between those two, but only the
      // sum of the steps matters.
      p += 8;
      if (p >= limit) return ErrorCodes::resOK;
      const std::uint8_t packed = at<std::uint8_t>(p);
      p += 2 + colourTableBytes(packed);
    } else {
      LOG_DEBUG << "Unexpected GIF tag " << static_cast<unsigned>(introducer);
      return ErrorCodes::resOK;
    }
    // The sub-block chain: length bytes only, the data is skipped.
    for (;;) {
      if (p >= limit) return ErrorCodes::resOK;
      const std::uint8_t length = at<std::uint8_t>(p);
      p += 1 + std::uint64_t{length};
      if (length == 0) break;
    }
  }
  addRecognizedFile(definition()->FileTypes[0], p, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition

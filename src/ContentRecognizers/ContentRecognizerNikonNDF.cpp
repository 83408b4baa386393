#include "ContentRecognizers/ContentRecognizerNikonNDF.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "Foundation/ByteOrder.h"

namespace ContentRecognition {

namespace {

// The Exif block starts with its big-endian length, which counts itself.
constexpr std::uint64_t kExifLengthOffset = 4;
constexpr std::uint8_t kNdfEndOfImage = 0;  // FF D9
constexpr std::uint64_t kEndOfImageLength = 2;

}  // namespace

ContentRecognizerNikonNDF::ContentRecognizerNikonNDF(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrNikonNDF]) {}

ContentRecognizer* ContentRecognizerNikonNDF::create(Utils::DataView* view) {
  return new ContentRecognizerNikonNDF(view);
}

ErrorCodes::EResult ContentRecognizerNikonNDF::doAnalyze() {
  const std::uint64_t exifLength = Utils::msbtoh(at<std::uint16_t>(kExifLengthOffset));
  // The first marker behind the Exif block ends the file, whichever stream
  // it belongs to; none before the largest accepted size (or the data's end)
  // means no file.
  const std::uint64_t end =
      findSearchPattern(kNdfEndOfImage, kExifLengthOffset + exifLength, definition()->MaxAllowedSize);
  if (end != notFound) addRecognizedFile(definition()->FileTypes[0], end + kEndOfImageLength, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition

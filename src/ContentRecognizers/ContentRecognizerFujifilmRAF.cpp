#include "ContentRecognizers/ContentRecognizerFujifilmRAF.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "Foundation/ByteOrder.h"

namespace ContentRecognition {

namespace {

// Offset and length of the raw sensor data; big-endian.
struct RAFDataLocation {
  std::uint8_t bytes[8];

  std::uint32_t offset() const { return Utils::loadBE32(bytes); }
  std::uint32_t length() const { return Utils::loadBE32(bytes + 4); }
};

constexpr std::uint64_t kDataLocationOffset = 100;
// A short header has its JPEG preview start somewhere in these bytes; the
// longer header has fields there, and one more length at 132.
constexpr std::uint64_t kPreviewSearchBegin = 108;
constexpr std::uint64_t kPreviewSearchEnd = 136;
constexpr std::uint64_t kFurtherLengthOffset = 132;
constexpr std::uint8_t kJpegStartPattern = 0;  // FF D8 FF

}  // namespace

ContentRecognizerFujifilmRAF::ContentRecognizerFujifilmRAF(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrFujifilmRAF]) {}

ContentRecognizer* ContentRecognizerFujifilmRAF::create(Utils::DataView* view) {
  return new ContentRecognizerFujifilmRAF(view);
}

ErrorCodes::EResult ContentRecognizerFujifilmRAF::doAnalyze() {
  const RAFDataLocation data = at<RAFDataLocation>(kDataLocationOffset);
  // Summed in 64 bits: a sum that wrapped in 32 would pass for a small file.
  std::uint64_t size = std::uint64_t{data.offset()} + data.length();
  if (findSearchPattern(kJpegStartPattern, kPreviewSearchBegin, kPreviewSearchEnd) == notFound)
    size += Utils::msbtoh(at<std::uint32_t>(kFurtherLengthOffset));
  // A size of 0 adds nothing; the scan holds the size against the limits.
  addRecognizedFile(definition()->FileTypes[0], size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition

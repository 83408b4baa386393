#include "ContentRecognizers/ContentRecognizerSyntheticmusicMobileApplicationFormat.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "Foundation/ByteOrder.h"

namespace ContentRecognition {

namespace {

// "MMMD" and the big-endian length of what follows these 8 bytes, as stored.
struct SMAFHeader {
  std::uint8_t bytes[8];

  std::uint32_t length() const { return Utils::loadBE32(bytes + 4); }
};

}  // namespace

ContentRecognizerSyntheticmusicMobileApplicationFormat::ContentRecognizerSyntheticmusicMobileApplicationFormat(
    Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrSyntheticmusicMobileApplicationFormat]) {}

ContentRecognizer* ContentRecognizerSyntheticmusicMobileApplicationFormat::create(Utils::DataView* view) {
  return new ContentRecognizerSyntheticmusicMobileApplicationFormat(view);
}

ErrorCodes::EResult ContentRecognizerSyntheticmusicMobileApplicationFormat::doAnalyze() {
  const SMAFHeader header = at<SMAFHeader>(0);
  // In 64 bits: a length near 2^32 is a huge file the scan refuses, not a
  // wrapped size of a few bytes.
  addRecognizedFile(definition()->FileTypes[0], std::uint64_t{header.length()} + 8, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition

#include "ContentRecognizers/ContentRecognizerAdobeDirectorCompressedResource.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "Foundation/ByteOrder.h"

namespace ContentRecognition {

ContentRecognizerAdobeDirectorCompressedResource::ContentRecognizerAdobeDirectorCompressedResource(
    Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrAdobeDirectorCompressedResource]) {}

ContentRecognizer* ContentRecognizerAdobeDirectorCompressedResource::create(Utils::DataView* view) {
  return new ContentRecognizerAdobeDirectorCompressedResource(view);
}

ErrorCodes::EResult ContentRecognizerAdobeDirectorCompressedResource::doAnalyze() {
  // As in every RIFF-style file the length counts what follows the signature
  // and the length field themselves; taken alone it would cut the last 8
  // bytes off every file.
  const std::uint32_t length = Utils::lsbtoh(at<std::uint32_t>(4));
  addRecognizedFile(definition()->FileTypes[0], std::uint64_t{length} + 8, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition

#include "ContentRecognizers/ContentRecognizerCabinet.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "Foundation/ByteOrder.h"

namespace ContentRecognition {

ContentRecognizerCabinet::ContentRecognizerCabinet(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrCabinet]) {}

ContentRecognizer* ContentRecognizerCabinet::create(Utils::DataView* view) { return new ContentRecognizerCabinet(view); }

ErrorCodes::EResult ContentRecognizerCabinet::doAnalyze() {
  // The size of the whole cabinet, header included.
  const std::uint32_t size = Utils::lsbtoh(at<std::uint32_t>(8));
  addRecognizedFile(definition()->FileTypes[0], size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition

#include "ContentRecognizers/ContentRecognizerKodakCommonInfoRAW.h"


#include "ContentAnalysis/ContentTypeTable.h"
#include "Foundation/ByteOrder.h"

#include <cstdint>

namespace ContentRecognition {

ContentRecognizerKodakCommonInfoRAW::ContentRecognizerKodakCommonInfoRAW(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrKodakCommonInfoRAW]) {}

ContentRecognizer* ContentRecognizerKodakCommonInfoRAW::create(Utils::DataView* view) { return new ContentRecognizerKodakCommonInfoRAW(view); }

ErrorCodes::EResult ContentRecognizerKodakCommonInfoRAW::doAnalyze() {
  // The product of two 16-bit fields needs 32 bits: widen before multiplying.
  const std::uint64_t base = Utils::lsbtoh(at<std::uint16_t>(84));
  const std::uint64_t rowBytes = Utils::lsbtoh(at<std::uint16_t>(88));
  const std::uint64_t rows = Utils::lsbtoh(at<std::uint16_t>(90));
  addRecognizedFile(definition()->FileTypes[0], base + rowBytes * rows, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition

#include "ContentRecognizers/ContentRecognizerCHM.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/SaturatingMath.h"

#include <cstdint>
#include <limits>

namespace ContentRecognition {

ContentRecognizerCHM::ContentRecognizerCHM(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrCHM]) {}

ContentRecognizer* ContentRecognizerCHM::create(Utils::DataView* view) { return new ContentRecognizerCHM(view); }

ErrorCodes::EResult ContentRecognizerCHM::doAnalyze() {
  const std::uint64_t section = Utils::lsbtoh(at<std::uint64_t>(56));
  // A wrapped sum would read the length from the start of the data instead.
  const auto lengthAt = Utils::checkedAdd(section, std::uint64_t{8});
  if (!lengthAt) return ErrorCodes::resOK;
  const std::uint64_t size = Utils::lsbtoh(at<std::uint64_t>(*lengthAt));
  addRecognizedFile(definition()->FileTypes[0], size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition

#include "Defragmenter/DefragContentAnalyzer.h"

#include "Foundation/Log.h"

namespace ContentRecognition {

DefragContentAnalyzer::DefragContentAnalyzer(Utils::DataView& device, std::uint64_t position,
                                             std::uint64_t maxGapLength, DefragBlockSize unit)
    : Utils::SubsetDataView(device, position, device.byteSize()), FMaxGapLength(maxGapLength), FUnit(unit) {}

std::uint8_t DefragContentAnalyzer::applyAllocation(const Utils::Extent& relative) {
  if (!FLayout.fixGapsFromAllocation(relative)) return 2;
  return FLayout.isComplete() ? 0 : 1;
}

void DefragContentAnalyzer::log(Log::ObjectLogger& logger) const {
  Utils::SubsetDataView::log(logger);
  Log::logField(logger, "FLayout", FLayout);
}

}  // namespace ContentRecognition

#include "Defragmenter/Jpeg/DefragContentHandlerJpeg.h"

#include "BlockIO/DataView.h"
#include "BlockIO/DataViewSearchDb.h"
#include "Defragmenter/DefragManager.h"
#include "Defragmenter/GridSearch.h"
#include "Defragmenter/Jpeg/DefragContentAnalyzerJpeg.h"

#include <algorithm>
#include <array>

namespace ContentRecognition::Jpeg {

namespace {

constexpr std::array<std::uint8_t, 3> kHeader{0xFF, 0xD8, 0xFF};
constexpr std::uint64_t kHeaderAlignment = 4096;

}  // namespace

std::uint64_t DefragContentHandlerJpeg::findNextHeader(Utils::DataView& view, std::uint64_t begin,
                                                       std::uint64_t end) {
  return findOnGrid(view, begin, end, kHeaderAlignment, kHeader.size(), [](const std::uint8_t* bytes) {
    return std::equal(kHeader.begin(), kHeader.end(), bytes);
  });
}

std::shared_ptr<DefragContentAnalyzer> DefragContentHandlerJpeg::createAnalyzer(std::uint64_t position) {
  return createAnalyzerOver(manager().view(), position);
}

std::shared_ptr<DefragContentAnalyzer> DefragContentHandlerJpeg::createAnalyzerOver(Utils::DataView& view,
                                                                                    std::uint64_t position) const {
  auto analyzer =
      std::make_shared<DefragContentAnalyzerJpeg>(view, position, maxGapLength(), manager().defragBlockSizeAt(position));
  analyzer->setVerboseDebug(verboseDebug());
  return analyzer;
}

void DefragContentHandlerJpeg::registerSearchPatterns(std::shared_ptr<Utils::DataViewSearchDb> db) {
  if (db) db->registerPattern(kHeader.data(), kHeader.size());
}

DefragHandlerFactory jpegHandlerFactory() {
  return DefragHandlerFactory{
      [](DefragManager& manager) { return std::make_shared<DefragContentHandlerJpeg>(manager); },
      DefragContentHandlerJpeg::kMaxGapLength};
}

}  // namespace ContentRecognition::Jpeg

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
constexpr std::uint64_t kNoJpegHeader = ~std::uint64_t{0};

}  // namespace

std::uint64_t DefragContentHandlerJpeg::findNextHeader(Utils::DataView& view, std::uint64_t begin,
                                                       std::uint64_t end) {
  // A file starts on its region's unit, on no coarser grid than 4 KiB: a
  // card of 1 KiB clusters holds photos at any 1 KiB boundary.
  const auto gridAt = [this](std::uint64_t position) {
    return std::min<std::uint64_t>(kHeaderAlignment, manager().defragBlockSizeAt(position).bytes());
  };
  const std::uint64_t grid = std::min<std::uint64_t>(kHeaderAlignment, manager().finestUnit().bytes());
  const auto isHeader = [](const std::uint8_t* bytes) { return std::equal(kHeader.begin(), kHeader.end(), bytes); };
  std::uint64_t found = findOnGrid(view, begin, end, grid, kHeader.size(), isHeader);
  while (found != kNoJpegHeader && found % gridAt(found) != 0)
    found = found + grid < end ? findOnGrid(view, found + grid, end, grid, kHeader.size(), isHeader) : kNoJpegHeader;
  return found;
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

#include "Defragmenter/Jpeg/DefragContentHandlerJpeg.h"

#include "BlockIO/DataView.h"
#include "BlockIO/DataViewSearchDb.h"
#include "Defragmenter/DefragManager.h"
#include "Defragmenter/Jpeg/DefragContentAnalyzerJpeg.h"

#include <array>

namespace ContentRecognition::Jpeg {

namespace {

constexpr std::array<std::uint8_t, 3> kHeader{0xFF, 0xD8, 0xFF};
constexpr std::uint64_t kHeaderAlignment = 4096;
constexpr std::uint64_t kNone = ~std::uint64_t{0};

}  // namespace

std::uint64_t DefragContentHandlerJpeg::findNextHeader(Utils::DataView& view, std::uint64_t begin,
                                                       std::uint64_t end) {
  std::uint64_t from = begin;
  while (from < end) {
    const std::int64_t found = view.find(kHeader.data(), kHeader.size(), from, end);
    if (found < 0) return kNone;
    const auto position = static_cast<std::uint64_t>(found);
    if (position % kHeaderAlignment == 0) return position;
    from = position + 1;
  }
  return kNone;
}

std::shared_ptr<DefragContentAnalyzer> DefragContentHandlerJpeg::createAnalyzer(std::uint64_t position) {
  auto analyzer = std::make_shared<DefragContentAnalyzerJpeg>(manager().view(), position, maxGapLength(),
                                                              manager().defragBlockSize());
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

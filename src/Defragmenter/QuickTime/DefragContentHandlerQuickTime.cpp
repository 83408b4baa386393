#include "Defragmenter/QuickTime/DefragContentHandlerQuickTime.h"

#include "BlockIO/DataView.h"
#include "BlockIO/DataViewSearchDb.h"
#include "BlockIO/RoundUtils.h"
#include "Defragmenter/DefragManager.h"
#include "Defragmenter/QuickTime/DefragContentAnalyzerQuickTime.h"

#include <array>

namespace ContentRecognition::QuickTime {

namespace {

constexpr std::uint64_t kNone = ~std::uint64_t{0};
constexpr std::uint64_t kHeaderAlignment = 4096;
constexpr std::uint64_t kSearchWindow = 0x400000;
// The types a movie may start with, searched in this order.
constexpr std::array<const char*, 3> kHeaderTypes{"mdat", "ftyp", "moov"};
constexpr std::array<const char*, 5> kSearchPatterns{"mdat", "moov", "ftyp", "pnot", "wide"};

}  // namespace

std::uint64_t DefragContentHandlerQuickTime::findNextHeader(Utils::DataView& view, std::uint64_t begin,
                                                            std::uint64_t end) {
  // The type lies 4 bytes into the atom: the search runs over type positions.
  if (begin >= end || begin > kNone - 4) return kNone;
  const std::uint64_t from = begin + 4;
  const std::uint64_t to = end <= kNone - 4 && view.byteSize() >= end + 4 ? end + 4 : end;
  std::uint64_t position = from;
  while (position < to) {
    std::uint64_t windowEnd = to;
    if (position <= kNone - kSearchWindow) {
      const std::uint64_t next = Utils::roundDown(position + kSearchWindow, kSearchWindow);
      if (to >= 4 && next <= to - 4) windowEnd = next + 4;
    }
    std::uint64_t best = kNone;
    for (const char* type : kHeaderTypes) {
      std::uint64_t at = position;
      while (at < windowEnd) {
        const std::int64_t found = view.find(type, 4, at, windowEnd);
        if (found < 0) break;
        const auto hit = static_cast<std::uint64_t>(found);
        if (hit % kHeaderAlignment == 4) {
          if (hit < best) best = hit;
          break;
        }
        at = hit + 1;
      }
    }
    if (best != kNone) return best - 4;
    position = windowEnd;
  }
  return kNone;
}

std::shared_ptr<DefragContentAnalyzer> DefragContentHandlerQuickTime::createAnalyzer(std::uint64_t position) {
  auto analyzer = std::make_shared<DefragContentAnalyzerQuickTime>(manager().view(), position, maxGapLength(),
                                                                   manager().defragBlockSize());
  analyzer->setVerboseDebug(verboseDebug());
  analyzer->setIndexVerdicts(FIndexVerdicts);
  return analyzer;
}

void DefragContentHandlerQuickTime::registerSearchPatterns(std::shared_ptr<Utils::DataViewSearchDb> db) {
  if (!db) return;
  for (const char* pattern : kSearchPatterns) db->registerPattern(pattern, 4);
}

DefragHandlerFactory quickTimeHandlerFactory() {
  return DefragHandlerFactory{
      [](DefragManager& manager) { return std::make_shared<DefragContentHandlerQuickTime>(manager); },
      DefragContentHandlerQuickTime::kMaxGapLength};
}

}  // namespace ContentRecognition::QuickTime

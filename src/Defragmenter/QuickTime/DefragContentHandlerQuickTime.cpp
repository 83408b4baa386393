#include "Defragmenter/QuickTime/DefragContentHandlerQuickTime.h"

#include "BlockIO/DataView.h"
#include "BlockIO/DataViewSearchDb.h"
#include "Defragmenter/DefragManager.h"
#include "Defragmenter/GridSearch.h"
#include "Defragmenter/QuickTime/DefragContentAnalyzerQuickTime.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ContentRecognition::QuickTime {

namespace {

constexpr std::uint64_t kHeaderAlignment = 4096;
// The types a movie may start with.
constexpr std::array<const char*, 3> kHeaderTypes{"mdat", "ftyp", "moov"};
constexpr std::array<const char*, 5> kSearchPatterns{"mdat", "moov", "ftyp", "pnot", "wide"};

}  // namespace

std::uint64_t DefragContentHandlerQuickTime::findNextHeader(Utils::DataView& view, std::uint64_t begin,
                                                            std::uint64_t end) {
  // The atom's size, then its type.
  return findOnGrid(view, begin, end, kHeaderAlignment, 8, [](const std::uint8_t* bytes) {
    return std::any_of(kHeaderTypes.begin(), kHeaderTypes.end(),
                       [bytes](const char* type) { return std::memcmp(bytes + 4, type, 4) == 0; });
  });
}

std::shared_ptr<DefragContentAnalyzer> DefragContentHandlerQuickTime::createAnalyzer(std::uint64_t position) {
  // Movies keep steps of at least 4 KiB: their sample search is not bounded
  // per gap, and finer steps would multiply it.
  const DefragBlockSize unit(std::max(manager().defragBlockSizeAt(position).bytes(), static_cast<std::uint32_t>(kHeaderAlignment)));
  auto analyzer =
      std::make_shared<DefragContentAnalyzerQuickTime>(manager().view(), position, maxGapLength(), unit);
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

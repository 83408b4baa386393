#include "Defragmenter/Heif/DefragContentHandlerHeif.h"

#include "BlockIO/DataView.h"
#include "Defragmenter/DefragManager.h"
#include "Defragmenter/GridSearch.h"
#include "Defragmenter/Heif/DefragContentAnalyzerHeif.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ContentRecognition::Heif {

namespace {

constexpr std::uint64_t kHeaderAlignment = 4096;
// Major brands of HEIF image files; the sequence brands ("hevc", "avis",
// "msf1") are movies.
constexpr std::array<const char*, 8> kImageBrands{"heic", "heix", "heim", "heis", "mif1", "mif2", "avif", "avio"};

}  // namespace

std::uint64_t DefragContentHandlerHeif::findNextHeader(Utils::DataView& view, std::uint64_t begin,
                                                       std::uint64_t end) {
  return findOnGrid(view, begin, end, kHeaderAlignment, 12, [](const std::uint8_t* bytes) {
    if (std::memcmp(bytes + 4, "ftyp", 4) != 0) return false;
    return std::any_of(kImageBrands.begin(), kImageBrands.end(),
                       [bytes](const char* brand) { return std::memcmp(bytes + 8, brand, 4) == 0; });
  });
}

std::shared_ptr<DefragContentAnalyzer> DefragContentHandlerHeif::createAnalyzer(std::uint64_t position) {
  auto analyzer = std::make_shared<DefragContentAnalyzerHeif>(manager().view(), position, maxGapLength(),
                                                              manager().defragBlockSize());
  analyzer->setVerboseDebug(verboseDebug());
  return analyzer;
}

DefragHandlerFactory heifHandlerFactory() {
  return DefragHandlerFactory{
      [](DefragManager& manager) { return std::make_shared<DefragContentHandlerHeif>(manager); },
      DefragContentHandlerHeif::kMaxGapLength};
}

}  // namespace ContentRecognition::Heif

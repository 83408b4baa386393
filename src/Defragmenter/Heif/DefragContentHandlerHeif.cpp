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
constexpr std::uint32_t kHeadBytes = 32;
// Major brands of HEIF image files; the sequence brands ("hevc", "avis",
// "msf1") are movies.
constexpr std::array<const char*, 8> kImageBrands{"heic", "heix", "heim", "heis", "mif1", "mif2", "avif", "avio"};

}  // namespace

std::uint64_t DefragContentHandlerHeif::findNextHeader(Utils::DataView& view, std::uint64_t begin,
                                                       std::uint64_t end) {
  // The ftyp's first 32 bytes: an image file names "mif1" or "mif2" among
  // its first brands; anything else at an ftyp stays the movies'.
  return findOnGrid(view, begin, end, kHeaderAlignment, kHeadBytes, [](const std::uint8_t* bytes) {
    if (std::memcmp(bytes + 4, "ftyp", 4) != 0) return false;
    if (std::none_of(kImageBrands.begin(), kImageBrands.end(),
                     [bytes](const char* brand) { return std::memcmp(bytes + 8, brand, 4) == 0; }))
      return false;
    const std::uint32_t size = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                               std::uint32_t{bytes[2]} << 8 | bytes[3];
    bool image = std::memcmp(bytes + 8, "mif1", 4) == 0 || std::memcmp(bytes + 8, "mif2", 4) == 0;
    for (std::uint32_t at = 16; at + 4 <= std::min(size, kHeadBytes); at += 4) {
      if (std::memcmp(bytes + at, "msf1", 4) == 0) return false;
      image = image || std::memcmp(bytes + at, "mif1", 4) == 0 || std::memcmp(bytes + at, "mif2", 4) == 0;
    }
    return image;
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

// The bad-sector map's reader over the input as the map beside a 3 MiB image
// (the one tools/fixtures/make-badsector-maps.py names): the program's own
// format and GNU ddrescue mapfiles. A map it takes must give ranges that fit
// in 64 bits, and a ddrescue map's must lie inside the image.

#include "BlockIO/BadSectorFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Utils::ImageIdentity image;
  image.size = 3u << 20;
  image.sha256 = "91d3beb88a9b2f778a6c44a1c53b63d3c79931845a9aef84b3fb414610bd1938";
  image.fileName = "card.img";
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<Utils::BadSectorMap::Range> ranges;
  const Utils::BadSectorMapVerdict verdict = Utils::parseBadSectorFile(input, image, ranges);
  if (verdict.use != Utils::EBadSectorMapUse::used) {
    if (!ranges.empty() || verdict.detail.empty()) std::abort();
    return 0;
  }
  // The reader's own test of the first line, blanks before it aside.
  std::string_view first = input.substr(0, input.find('\n'));
  while (!first.empty() && (first.front() == ' ' || first.front() == '\t' || first.front() == '\r'))
    first.remove_prefix(1);
  const bool ddrescue = first.substr(0, 34) == "# Mapfile. Created by GNU ddrescue";
  for (const Utils::BadSectorMap::Range& r : ranges) {
    if (r.count == 0 || r.first > std::numeric_limits<std::uint64_t>::max() - r.count) std::abort();
    if (ddrescue && r.end() > image.size) std::abort();
  }
  Utils::BadSectorMap map;
  for (const Utils::BadSectorMap::Range& r : ranges) map.add(r.first / 512, (r.count + 511) / 512);
  return 0;
}

#include "Engine/UnreadableReport.h"

#include "BlockIO/BadSectorMap.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <limits>

namespace VX {

namespace {

std::uint64_t bytesOf(std::uint64_t sectors, std::uint32_t sectorSize) { return Utils::satMul(sectors, sectorSize); }

}  // namespace

void UnreadableReport::begin(std::shared_ptr<const Utils::BadSectorMap> map, std::uint32_t sectorSize) {
  std::lock_guard<std::mutex> lock(FMutex);
  FMap = std::move(map);
  FSectorSize = sectorSize == 0 ? 512 : sectorSize;
  FExtents.clear();
  FFiles.clear();
  FNames.clear();
}

void UnreadableReport::noteFile(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& extents,
                                std::string_view name) {
  if (extents.empty()) return;
  std::lock_guard<std::mutex> lock(FMutex);
  const auto file = static_cast<std::uint32_t>(FFiles.size());
  FNames += name;
  FFiles.push_back({extents.front().first, FNames.size()});
  for (const auto& [offset, length] : extents) {
    if (length == 0) continue;
    const std::uint64_t end = Utils::satAdd(offset, length);
    FExtents.push_back({offset, end, file});
  }
}

UnreadableFile UnreadableReport::file(std::uint32_t index) const {
  const std::uint64_t begin = index == 0 ? 0 : FFiles[index - 1].nameEnd;
  return {FFiles[index].firstByte, FNames.substr(begin, FFiles[index].nameEnd - begin)};
}

std::vector<UnreadableRange> UnreadableReport::ranges() const {
  std::lock_guard<std::mutex> lock(FMutex);
  if (FMap == nullptr) return {};
  const std::vector<Utils::BadSectorMap::Range> bad = FMap->ranges();
  std::vector<UnreadableRange> out;
  out.reserve(bad.size());
  for (const auto& r : bad) out.push_back({r.first, r.count, {}});
  // Each extent finds the ranges it overlaps by their byte ends, which
  // ascend with the ranges.
  std::vector<std::uint32_t> lastFile(out.size(), std::numeric_limits<std::uint32_t>::max());
  for (const Extent& e : FExtents) {
    auto it = std::partition_point(bad.begin(), bad.end(), [&](const Utils::BadSectorMap::Range& r) {
      return bytesOf(r.end(), FSectorSize) <= e.begin;
    });
    for (; it != bad.end() && bytesOf(it->first, FSectorSize) < e.end; ++it) {
      const auto index = static_cast<std::size_t>(it - bad.begin());
      if (lastFile[index] == e.file) continue;  // another extent of the same file
      lastFile[index] = e.file;
      out[index].files.push_back(file(e.file));
    }
  }
  return out;
}

bool UnreadableReport::touches(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& extents) const {
  std::lock_guard<std::mutex> lock(FMutex);
  if (FMap == nullptr) return false;
  for (const auto& [offset, length] : extents) {
    if (length == 0) continue;
    const std::uint64_t end = Utils::satAdd(offset, length);
    const Utils::BadSectorMap::Range next = FMap->nextFrom(offset / FSectorSize);
    if (next.count != 0 && bytesOf(next.first, FSectorSize) < end) return true;
  }
  return false;
}

}  // namespace VX

#include "TestKit/DeepTree.h"

#include "TestKit/ExfatImage.h"
#include "TestKit/FatVolume.h"
#include "TestKit/Fixtures.h"
#include "TestKit/RunTool.h"

#include <gtest/gtest.h>

#include <fstream>

namespace TestKit {

namespace {

std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, unsigned bytes) {
  std::uint32_t v = 0;
  for (unsigned i = 0; i < bytes; ++i) v |= std::uint32_t{b.at(at + i)} << (8 * i);
  return v;
}

void put(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, unsigned bytes) {
  for (unsigned i = 0; i < bytes; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// "F1.BIN" as the 11 bytes of a short entry.
std::string shortName(const std::string& name) {
  const std::size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  base.resize(8, ' ');
  extension.resize(3, ' ');
  return base + extension;
}

}  // namespace

std::string deepTreePath(unsigned level) {
  std::string path;
  path.reserve(2 * level);
  for (unsigned i = 0; i < level; ++i) path += "D/";
  return path;
}

bool makeDeepFatTree(const std::string& path, unsigned levels, const std::vector<DeepTreeFile>& files) {
  if (!formatFat(path, {32, 512, 1, 40000})) return false;
  std::vector<std::uint8_t> image = readFileBytes(path);
  const std::uint32_t sectorSize = le(image, 11, 2);
  const std::uint32_t clusterSize = sectorSize * image.at(13);
  const std::uint64_t firstFat = std::uint64_t{le(image, 14, 2)} * sectorSize;
  const unsigned fatCount = image.at(16);
  const std::uint64_t fatBytes = std::uint64_t{le(image, 36, 4)} * sectorSize;
  const std::uint32_t rootCluster = le(image, 44, 4);
  const std::uint64_t fsInfo = std::uint64_t{le(image, 48, 2)} * sectorSize;
  const std::uint64_t heap = firstFat + fatCount * fatBytes;
  auto clusterAt = [&](std::uint32_t cluster) { return heap + std::uint64_t{cluster - 2} * clusterSize; };
  auto link = [&](std::uint32_t cluster, std::uint32_t next) {
    for (unsigned f = 0; f < fatCount; ++f) put(image, firstFat + f * fatBytes + 4ull * cluster, next, 4);
  };

  // Fresh volume: the root holds cluster 2 and every cluster after it is free.
  std::uint32_t next = rootCluster + 1;
  std::uint32_t used = 0;
  auto allocate = [&](std::uint32_t count) {
    const std::uint32_t first = next;
    next += count;
    used += count;
    return first;
  };
  std::vector<std::uint32_t> folder{rootCluster};
  for (unsigned level = 1; level <= levels; ++level) {
    folder.push_back(allocate(1));
    link(folder.back(), 0x0FFFFFFF);
  }
  std::vector<std::vector<std::pair<std::string, std::pair<std::uint32_t, std::uint32_t>>>> entries(levels + 1);
  std::vector<std::vector<std::uint8_t>> attributes(levels + 1);
  auto addEntry = [&](unsigned level, const std::string& name11, std::uint8_t attribute, std::uint32_t cluster,
                      std::uint32_t size) {
    entries[level].push_back({name11, {cluster, size}});
    attributes[level].push_back(attribute);
  };
  for (unsigned level = 1; level <= levels; ++level) {
    addEntry(level, ".          ", 0x10, folder[level], 0);
    addEntry(level, "..         ", 0x10, level == 1 ? 0 : folder[level - 1], 0);
  }
  for (unsigned level = 0; level < levels; ++level) addEntry(level, shortName("D"), 0x10, folder[level + 1], 0);
  for (const DeepTreeFile& file : files) {
    if (file.Level > levels) {
      ADD_FAILURE() << file.Name << " lies below the deepest folder";
      return false;
    }
    const auto clusters = static_cast<std::uint32_t>((file.Data.size() + clusterSize - 1) / clusterSize);
    const std::uint32_t first = clusters == 0 ? 0 : allocate(clusters);
    for (std::uint32_t c = 0; c < clusters; ++c) link(first + c, c + 1 < clusters ? first + c + 1 : 0x0FFFFFFF);
    if (clusterAt(first) + file.Data.size() > image.size()) {
      ADD_FAILURE() << "no room for " << file.Name;
      return false;
    }
    std::copy(file.Data.begin(), file.Data.end(), image.begin() + static_cast<std::ptrdiff_t>(clusterAt(first)));
    addEntry(file.Level, shortName(file.Name), 0x20, first, static_cast<std::uint32_t>(file.Data.size()));
  }
  if (clusterAt(next) > image.size()) {
    ADD_FAILURE() << "the tree does not fit";
    return false;
  }

  for (unsigned level = 0; level <= levels; ++level) {
    const std::uint64_t at = clusterAt(folder[level]);
    std::size_t slot = 0;
    while (slot < clusterSize / 32 && image.at(at + 32 * slot) != 0) ++slot;  // the root may hold a label
    if (entries[level].size() > clusterSize / 32 - slot) {
      ADD_FAILURE() << "too many entries at level " << level;
      return false;
    }
    for (std::size_t e = 0; e < entries[level].size(); ++e, ++slot) {
      const std::uint64_t entry = at + 32 * slot;
      const auto& [name, where] = entries[level][e];
      std::copy(name.begin(), name.end(), image.begin() + static_cast<std::ptrdiff_t>(entry));
      image.at(entry + 11) = attributes[level][e];
      put(image, entry + 20, where.first >> 16, 2);
      put(image, entry + 22, 10u << 11 | 20u << 5 | 15u, 2);   // 10:20:30
      put(image, entry + 24, 41u << 9 | 3u << 5 | 1u, 2);      // 2021-03-01
      put(image, entry + 26, where.first & 0xFFFF, 2);
      put(image, entry + 28, where.second, 4);
    }
  }
  // The free count and the next free cluster, as a driver keeps them.
  put(image, fsInfo + 488, le(image, fsInfo + 488, 4) - used, 4);
  put(image, fsInfo + 492, next, 4);

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  out.close();
  std::string report;
  const int rc = runToolWithIO({"fsck.fat", "-n", path}, "", report);
  EXPECT_EQ(rc, 0) << report.substr(0, 2000);
  return rc == 0 && out.good();
}

bool makeDeepExfatTree(const std::string& path, std::uint64_t kibibytes, unsigned levels,
                       const std::vector<DeepTreeFile>& files) {
  if (!formatExfat(path, kibibytes, "512")) return false;
  {
    ExfatImage image(path);
    if (!image.ok()) {
      ADD_FAILURE() << "no exFAT image at " << path;
      return false;
    }
    std::vector<std::uint32_t> folder{image.rootCluster()};
    for (unsigned level = 1; level <= levels; ++level) {
      folder.push_back(image.makeDirectory(folder.back(), {"D"}));
      if (folder.back() == 0) return false;
    }
    for (const DeepTreeFile& file : files) {
      if (file.Level > levels || image.addFile(folder[file.Level], {file.Name}, file.Data) == 0) {
        ADD_FAILURE() << "cannot add " << file.Name;
        return false;
      }
    }
  }
  std::string report;
  const int rc = runToolWithIO({"fsck.exfat", "-n", path}, "", report);
  EXPECT_EQ(rc, 0) << report.substr(0, 2000);
  return rc == 0;
}

}  // namespace TestKit

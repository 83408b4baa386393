#include "FileSystems/Volume/VolumeScanKit.h"

#include "BlockIO/Extent.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace FileSystems::VolumeScanKit {

std::vector<std::uint8_t> noise(std::size_t length, std::uint64_t seed) {
  std::vector<std::uint8_t> bytes(length);
  std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 7;
  for (std::uint8_t& b : bytes) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    b = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

void collect(const VolumeObject* dir, const std::string& prefix, std::vector<Found>& out) {
  for (unsigned i = 0; i < dir->childCount(); ++i) {
    const VolumeObject* child = dir->child(i);
    const std::string name = child->name() != nullptr ? child->name() : "";
    if (name == "." || name == "..") continue;
    out.push_back({child, prefix + name});
    if (child->isDirectory()) collect(child, prefix + name + "/", out);
  }
}

std::map<std::string, const VolumeObject*> byPath(const VolumeObject* root) {
  std::vector<Found> found;
  if (root != nullptr) collect(root, "", found);
  std::map<std::string, const VolumeObject*> paths;
  for (const Found& f : found) EXPECT_TRUE(paths.emplace(f.Path, f.Object).second) << "twice: " << f.Path;
  return paths;
}

std::vector<std::uint8_t> dataOf(const std::vector<std::uint8_t>& image, std::uint64_t first,
                                 const VolumeObject& object) {
  std::vector<std::uint8_t> data;
  for (const Utils::Extent& e : object.extentList()) {
    const std::uint64_t begin = first * 512 + e.begin();
    const std::uint64_t end = std::min<std::uint64_t>(first * 512 + e.end(), image.size());
    if (begin < end)
      data.insert(data.end(), image.begin() + static_cast<std::ptrdiff_t>(begin),
                  image.begin() + static_cast<std::ptrdiff_t>(end));
  }
  if (data.size() > object.size()) data.resize(object.size());
  return data;
}

}  // namespace FileSystems::VolumeScanKit

#include "FileSystems/Volume/VolumeScanKit.h"

#include "BlockIO/Extent.h"
#include "FileSystems/LayoutTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace FileSystems::VolumeScanKit {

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

std::map<std::string, const VolumeObject*> allPaths(const Volume& volume) {
  std::vector<Found> found;
  if (volume.rootDirectory() != nullptr) collect(volume.rootDirectory(), "", found);
  for (unsigned i = 0; i < volume.detachedDirectoryCount(); ++i) {
    const VolumeObject* detached = volume.detachedDirectory(i);
    const std::string name = detached->name() != nullptr ? detached->name() : "";
    found.push_back({detached, name});
    collect(detached, name + "/", found);
  }
  std::map<std::string, const VolumeObject*> paths;
  for (const Found& f : found) EXPECT_TRUE(paths.emplace(f.Path, f.Object).second) << "twice: " << f.Path;
  return paths;
}

void expectAllReachable(const Volume& volume) {
  unsigned objects = 0;
  std::vector<const VolumeObject*> stack;
  if (volume.rootDirectory() != nullptr) stack.push_back(volume.rootDirectory());
  for (unsigned i = 0; i < volume.detachedDirectoryCount(); ++i) stack.push_back(volume.detachedDirectory(i));
  while (!stack.empty()) {
    const VolumeObject* object = stack.back();
    stack.pop_back();
    ASSERT_LT(++objects, 1000000u) << "a loop in the tree";
    for (unsigned i = 0; i < object->childCount(); ++i) {
      EXPECT_EQ(object->child(i)->parent(), object);
      stack.push_back(object->child(i));
    }
  }
  EXPECT_EQ(objects, volume.directoryCount() + volume.fileCount());
}

Scan scanAt(Utils::DataView& device, int level, int layoutLevel, const std::optional<LostFolderLimits>& limits) {
  Scan scan;
  const std::vector<FileSystemInfo> records = LayoutTestKit::analyzeLayout(device, layoutLevel);
  if (records.empty()) return scan;
  scan.FirstSector = records[0].FirstSector;
  scan.Analyzer = std::make_unique<VolumeAnalyzer>(&device);
  EXPECT_EQ(scan.Analyzer->setOption(vaoSectorSet, level == 2 ? 1 : 0), ErrorCodes::resOK);
  EXPECT_EQ(scan.Analyzer->setOption(vaoDataArea, level >= 1 ? 1 : 0), ErrorCodes::resOK);
  if (limits) scan.Analyzer->setLostFolderLimits(*limits);
  EXPECT_EQ(scan.Analyzer->addFileSystem(records[0]), ErrorCodes::resOK);
  EXPECT_EQ(scan.Analyzer->prepare(), ErrorCodes::resOK);
  // One step serves at least one sector: more steps than sectors is a hang.
  for (std::uint64_t i = 0; i <= scan.Analyzer->endProgress() + 1 && scan.Analyzer->state() == 1; ++i)
    EXPECT_EQ(scan.Analyzer->step(), ErrorCodes::resOK);
  EXPECT_EQ(scan.Analyzer->state(), 2u);
  scan.Result = scan.Analyzer->volume(0);
  return scan;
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

std::optional<CountedScan> scanCountingReads(TestKit::FaultyDataView& device, int level, const std::string& path) {
  device.resetReads();
  const Scan scan = scanAt(device, level);
  if (scan.Result == nullptr) {
    ADD_FAILURE() << "no volume";
    return std::nullopt;
  }
  const auto paths = allPaths(*scan.Result);
  const auto found = paths.find(path);
  if (found == paths.end()) {
    ADD_FAILURE() << "no " << path;
    return std::nullopt;
  }
  CountedScan counted;
  for (const auto& entry : paths) counted.Paths.push_back(entry.first);
  std::uint64_t skipped = 0;  // of the first sector
  for (const Utils::Extent& e : found->second->extentList()) {
    const std::uint64_t begin = scan.FirstSector * 512 + e.begin() + std::min<std::uint64_t>(512 - skipped, e.size());
    skipped = std::min<std::uint64_t>(512, skipped + e.size());
    const std::uint64_t end = scan.FirstSector * 512 + e.end();
    for (const auto& [offset, length] : device.requests())
      if (begin < end && offset < end && offset + length > begin) ++counted.Reads;
  }
  return counted;
}

}  // namespace FileSystems::VolumeScanKit

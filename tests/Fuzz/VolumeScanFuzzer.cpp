// The volume scan over the input as a device: first as an exFAT, a FAT16 and
// a FAT32 file system of fixed small geometries (tables from sector 1,
// clusters of 512 bytes, a FAT16 root region at sector 5, the exFAT and
// FAT32 root at cluster 2), so every byte is directory or table data the
// scanners read; then over whatever the layout analysis finds in it. Each
// file system's label is read too.

#include "FileSystems/LayoutAnalyzer.h"
#include "FileSystems/Volume/VolumeAnalyzer.h"
#include "FileSystems/Volume/VolumeImpl.h"
#include "FileSystems/Volume/VolumeLabel.h"
#include "FileSystems/Volume/VolumeObject.h"
#include "Fuzz/FuzzKit.h"

#include <set>
#include <vector>

using namespace FileSystems;

namespace {

// The tree has no loops and any depth: walked with a stack of its own, each
// directory met once.
void walk(const VolumeObject* top) {
  std::vector<const VolumeObject*> pending{top};
  std::set<const VolumeObject*> seen;
  while (!pending.empty()) {
    const VolumeObject* dir = pending.back();
    pending.pop_back();
    if (dir == nullptr || !seen.insert(dir).second) __builtin_trap();
    for (unsigned i = 0; i < dir->childCount(); ++i) {
      const VolumeObject* child = dir->child(i);
      if (child->parent() != dir) __builtin_trap();
      if (child->isDirectory()) pending.push_back(child);
    }
  }
}

void scan(Utils::DataView& view, const std::vector<FileSystemInfo>& records, std::uint64_t option0,
          std::uint64_t option1) {
  VolumeAnalyzer analyzer(&view);
  (void)analyzer.setOption(vaoDataArea, option0);
  (void)analyzer.setOption(vaoSectorSet, option1);
  for (const FileSystemInfo& r : records) {
    (void)analyzer.addFileSystem(r);
    (void)volumeLabel(view, r);
  }
  if (analyzer.prepare() != ErrorCodes::resOK) return;
  std::uint64_t steps = 0;
  while (analyzer.state() == 1)
    if (analyzer.step() != ErrorCodes::resOK || ++steps > analyzer.endProgress() + 2) __builtin_trap();
  for (unsigned i = 0; i < analyzer.volumeCount(); ++i) {
    const Volume* volume = analyzer.volume(i);
    if (volume == nullptr) continue;
    if (volume->rootDirectory() != nullptr) walk(volume->rootDirectory());
    for (unsigned d = 0; d < volume->detachedDirectoryCount(); ++d) walk(volume->detachedDirectory(d));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Utils::MemoryDataView view(FuzzKit::bytes(data, size), 512, 4096);
  FileSystemInfo exfat;
  exfat.FileSystem = fsExFAT;
  exfat.FirstSector = 0;
  exfat.EndSector = view.blockCount();
  exfat.RelativeDataSector = 16;
  exfat.BlockSize = 512;
  exfat.BlockCount = exfat.EndSector > 16 ? exfat.EndSector - 16 : 0;
  exfat.FAT32 = {1, 8 * 512, 512, 2};
  scan(view, {exfat}, 0, 0);
  scan(view, {exfat}, 1, 0);

  FileSystemInfo fat16;
  fat16.FileSystem = fsFAT16;
  fat16.EndSector = view.blockCount();
  fat16.RelativeDataSector = 9;
  fat16.BlockSize = 512;
  fat16.BlockCount = fat16.EndSector > 9 ? fat16.EndSector - 9 : 0;
  fat16.FAT1X = {2, 2 * 512, 512, 5 * 512, 4 * 512};
  scan(view, {fat16}, 0, 0);
  scan(view, {fat16}, 1, 0);

  FileSystemInfo fat32 = exfat;
  fat32.FileSystem = fsFAT32;
  scan(view, {fat32}, 0, 0);
  scan(view, {fat32}, 1, 0);

  LayoutAnalyzer layout(&view);
  layout.setOption(laoMode, 1);
  layout.setOption(laoNTFSBootSector, 1);
  if (layout.prepare() != ErrorCodes::resOK) return 0;
  while (layout.state() == lasRunning) (void)layout.step();
  std::vector<FileSystemInfo> records;
  for (unsigned i = 0; i < layout.fileSystemCount(); ++i) records.push_back(layout.fileSystemInfo(i));
  if (!records.empty()) scan(view, records, 1, 1);
  return 0;
}

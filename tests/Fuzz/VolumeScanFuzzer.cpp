// The volume scan over the input as a device: first as an exFAT file system
// of a fixed small geometry (table at sector 1, heap at sector 16, clusters
// of 512 bytes, root at cluster 2), so every byte is directory or table data
// the scanner reads; then over whatever the layout analysis finds in it.

#include "FileSystems/LayoutAnalyzer.h"
#include "FileSystems/Volume/VolumeAnalyzer.h"
#include "FileSystems/Volume/VolumeImpl.h"
#include "FileSystems/Volume/VolumeObject.h"
#include "Fuzz/FuzzKit.h"

using namespace FileSystems;

namespace {

void walk(const VolumeObject* dir, unsigned depth) {
  if (dir == nullptr || depth > 64) __builtin_trap();  // the tree has no loops
  for (unsigned i = 0; i < dir->childCount(); ++i) {
    const VolumeObject* child = dir->child(i);
    if (child->parent() != dir) __builtin_trap();
    if (child->isDirectory()) walk(child, depth + 1);
  }
}

void scan(Utils::DataView& view, const std::vector<FileSystemInfo>& records, std::uint64_t option0,
          std::uint64_t option1) {
  VolumeAnalyzer analyzer(&view);
  analyzer.setOption(vaoDataArea, option0);
  analyzer.setOption(vaoSectorSet, option1);
  for (const FileSystemInfo& r : records) analyzer.addFileSystem(r);
  if (analyzer.prepare() != ErrorCodes::resOK) return;
  std::uint64_t steps = 0;
  while (analyzer.state() == 1)
    if (analyzer.step() != ErrorCodes::resOK || ++steps > analyzer.endProgress() + 2) __builtin_trap();
  for (unsigned i = 0; i < analyzer.volumeCount(); ++i) {
    const Volume* volume = analyzer.volume(i);
    if (volume == nullptr) continue;
    if (volume->rootDirectory() != nullptr) walk(volume->rootDirectory(), 0);
    for (unsigned d = 0; d < volume->detachedDirectoryCount(); ++d) walk(volume->detachedDirectory(d), 0);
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

  LayoutAnalyzer layout(&view);
  layout.setOption(laoMode, 1);
  if (layout.prepare() != ErrorCodes::resOK) return 0;
  while (layout.state() == lasRunning) layout.step();
  std::vector<FileSystemInfo> records;
  for (unsigned i = 0; i < layout.fileSystemCount(); ++i) records.push_back(layout.fileSystemInfo(i));
  if (!records.empty()) scan(view, records, 1, 1);
  return 0;
}

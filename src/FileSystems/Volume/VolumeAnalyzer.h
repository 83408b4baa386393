#pragma once

#include "FileSystems/FileSystemInfo.h"
#include "FileSystems/Volume/LostFolderBudget.h"
#include "FileSystems/Volume/VolumeAnalyzerOptions.h"
#include "Foundation/ErrorCodes.h"

#include <cstdint>
#include <memory>

namespace Utils {
class DataView;
}

namespace FileSystems {

class FileSystemReader;
class LayoutAnalyzer;
class Volume;
class VolumeAnalyzerImpl;

// The public entry to the volume scan: created over the device's view, given
// the file systems the layout analysis found, stepped until finished, then
// read one volume per file system. Every operation forwards unchanged to
// VolumeAnalyzerImpl. Volumes and their objects live until reset or
// destruction. Options (EVolumeAnalyzerOption): 0 data area (default 1),
// 1 the sector set SR as well, 2 passed on, 3 FAT directories without dot.
class VolumeAnalyzer {
 public:
  explicit VolumeAnalyzer(Utils::DataView* deviceView);
  ~VolumeAnalyzer();
  VolumeAnalyzer(const VolumeAnalyzer&) = delete;
  VolumeAnalyzer& operator=(const VolumeAnalyzer&) = delete;

  ErrorCodes::EResult setOption(unsigned index, std::uint64_t value);
  std::uint64_t getOption(unsigned index) const;
  // How far the scanners may guess lost folders (LostFolderBudget.h): set
  // before prepare; each volume tells what its scanner did
  // (Volume::lostFolderNote).
  void setLostFolderLimits(const LostFolderLimits& limits);
  ErrorCodes::EResult addFileSystem(const FileSystemInfo& info);
  ErrorCodes::EResult removeFileSystem(unsigned index);
  ErrorCodes::EResult addFileSystemsFromLayoutAnalyzer(const LayoutAnalyzer& layoutAnalyzer);
  unsigned fileSystemCount() const;
  const FileSystemInfo& fileSystemInfo(unsigned index) const;
  ErrorCodes::EResult prepare();
  ErrorCodes::EResult step();
  void reset();
  std::uint64_t currentProgress() const;
  std::uint64_t endProgress() const;
  std::uint32_t state() const;
  std::uint32_t foundDirectoryCount() const;
  std::uint32_t foundFileCount() const;
  unsigned volumeCount() const;
  // Null for a file system that received no volume.
  Volume* volume(unsigned index) const;
  // The reader that walked volume(index) (FileSystemReader.h), null as for
  // volume: the one face through which its entries are judged.
  const FileSystemReader* reader(unsigned index) const;

 private:
  std::unique_ptr<VolumeAnalyzerImpl> FImpl;
};

}  // namespace FileSystems

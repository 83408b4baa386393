#pragma once

#include "BlockIO/DataViewDelegate.h"
#include "BlockIO/SubsetDataView.h"
#include "FileSystems/FileSystemInfo.h"
#include "FileSystems/FileSystemReader.h"
#include "FileSystems/Volume/FSScanner.h"
#include "Foundation/ErrorCodes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace FileSystems {

class LayoutAnalyzer;

// One file system of the volume scan: its record, and from prepare on the
// view over its bytes and its reader, which holds its volume (both null when
// no reader takes its type or the reader refused it).
struct FileSystemData {
  FileSystemInfo Info;
  std::unique_ptr<Utils::SubsetDataView> View;
  std::unique_ptr<FileSystemReader> Reader;
};

// Runs the volume scan over the file systems found on one device: a reader
// per file system (FileSystemReader, from the detection table of
// FileSystemDetection.h), then one ascending pass over the device that hands
// each reader the sectors it asks for, then every reader builds its volume.
// Step-driven on the caller's thread; a view over the device view (not
// owned), through which every reader reads. Nothing is written.
class VolumeAnalyzerImpl : public Utils::DataViewDelegate {
 public:
  explicit VolumeAnalyzerImpl(Utils::DataView& deviceView);
  ~VolumeAnalyzerImpl() override;

  // Any state; an index above 3 is ignored and reads 0.
  ErrorCodes::EResult setOption(unsigned index, std::uint64_t value);
  std::uint64_t getOption(unsigned index) const;
  // How far each scanner may guess lost folders; taken by prepare, back to
  // the defaults on reset.
  void setLostFolderLimits(const LostFolderLimits& limits) { FLostFolderLimits = limits; }

  ErrorCodes::EResult addFileSystem(const FileSystemInfo& info);
  ErrorCodes::EResult removeFileSystem(unsigned index);
  ErrorCodes::EResult addFileSystemsFromLayoutAnalyzer(const LayoutAnalyzer& layoutAnalyzer);
  ErrorCodes::EResult prepare();
  ErrorCodes::EResult step();
  void reset();

  std::uint32_t state() const { return FState; }
  std::uint64_t currentProgress() const { return FCurrentProgress < FEndProgress ? FCurrentProgress : FEndProgress; }
  std::uint64_t endProgress() const { return FEndProgress; }
  unsigned fileSystemCount() const { return static_cast<unsigned>(FFileSystems.size()); }
  // std::out_of_range at or past the count.
  const FileSystemInfo& fileSystemInfo(unsigned index) const { return FFileSystems.at(index).Info; }
  unsigned volumeCount() const { return fileSystemCount(); }
  // The volume's public face; null for a file system without volume (its
  // type has no reader, or the reader refused it). std::out_of_range at or
  // past the count.
  Volume* volume(unsigned index) const;
  // The reader that walked it, null as for volume(); std::out_of_range at or
  // past the count.
  const FileSystemReader* reader(unsigned index) const { return FFileSystems.at(index).Reader.get(); }
  // The directories and files of all volumes once the pass has ended.
  std::uint32_t foundDirectoryCount() const { return FFoundDirectoryCount; }
  std::uint32_t foundFileCount() const { return FFoundFileCount; }

 protected:
  // The scanner for a file system of this type that its reader drives: the
  // detection table's (FSScannerFAT, FSScannerExFAT); null for a type whose
  // reader needs none, or that has no reader. Tests put fake scanners here.
  virtual std::unique_ptr<FSScanner> createScanner(const VolumeAnalyzerOptions& options, Utils::DataView& view,
                                                   const FileSystemInfo& info);

 private:
  void setUp(FileSystemData& record);

  VolumeAnalyzerOptions FOptions{};
  LostFolderLimits FLostFolderLimits;
  std::vector<FileSystemData> FFileSystems;
  std::uint64_t FCurrentProgress = 0;
  std::uint64_t FEndProgress = 0;
  std::uint32_t FState = 0;
  std::uint32_t FFoundDirectoryCount = 0;
  std::uint32_t FFoundFileCount = 0;
  // The next sector (absolute) each reader wants; equal keys in insertion order.
  std::multimap<std::uint64_t, std::uint32_t> FSchedule;
};

}  // namespace FileSystems

#pragma once

#include "FileSystems/FileSystemInfo.h"
#include "Foundation/ErrorCodes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Utils {
class DataView;
}

namespace FileSystems {

class Volume;
class VolumeImpl;
class VolumeObject;

// What a reader vouches for an entry's data (checkChain).
enum EChainCheck : std::uint32_t {
  // The entry's own allocation gives its data, whole: a chain that ends as
  // it should with as many clusters as the size needs, or the entry's own
  // run where the format stores one.
  ccChain = 0,
  // Nothing is left to follow (a deleted file's freed chain, a broken
  // one): the runs are a guess, one run of the entry's size from its first
  // cluster, to be checked against what lies there. On NTFS the deleted
  // record's own runs, whose clusters another file has taken since.
  ccGuessed = 1,
  // No byte of the volume: an empty file, or a first cluster outside it.
  ccNoData = 2,
};

// The one face of a file-system reader, whatever the format: FatReader
// (FAT12, FAT16, FAT32), ExfatReader and NtfsReader implement it, and a new
// format's reader does too. The engine walks every volume through it.
//
// A reader reads one volume through a view of the volume's own bytes
// (offset 0 = its first byte), in 512-byte sectors, and never writes.
// Malformed bytes never make it throw, hang or read outside the view: what
// cannot be read is skipped and what was found is kept. Used on one thread.
//
// The life of a reader:
//   1. open() once: resOK when it walks the volume; anything else refuses it
//      (a geometry it cannot walk), and nothing else is called.
//   2. The walk, in the one pass over the device that serves every volume
//      at once (VolumeAnalyzerImpl): process(s) for relative sectors in
//      ascending order, each at most once, the next one being the larger
//      of s + 1 and nextSector(); a reader that reads its own way does all
//      its reading at the first call and answers a nextSector() past its
//      end. Then finish() once.
//   3. The entries: volume() holds the tree of live and deleted entries,
//      with names, folders, times, sizes and runs (VolumeObject), and the
//      folders whose entries are lost under "Lost folders". isDotEntry,
//      label and checkChain answer per entry or per volume.
class FileSystemReader {
 public:
  virtual ~FileSystemReader();
  FileSystemReader(const FileSystemReader&) = delete;
  FileSystemReader& operator=(const FileSystemReader&) = delete;

  // The record the volume was opened with (its kind, sectors, geometry).
  const FileSystemInfo& fileSystemInfo() const { return FInfo; }

  virtual ErrorCodes::EResult open() = 0;
  // Always resOK for a reader of a damaged volume: what it cannot read it
  // skips. Other results end the scan.
  virtual ErrorCodes::EResult process(std::uint64_t sector) = 0;
  virtual std::uint64_t nextSector() const = 0;
  virtual ErrorCodes::EResult finish() = 0;

  // The entries; owned by the reader and living as long. Never null.
  Volume* volume() const;
  // An entry that names its own folder or its parent (FAT's "." and "..")
  // rather than a folder of its own: walks leave it out.
  virtual bool isDotEntry(const VolumeObject& entry) const = 0;
  // The volume's label as UTF-8, empty when it has none; `device` is the
  // view the record's sectors count in.
  virtual std::string label(Utils::DataView& device) const = 0;
  // Whether the entry's runs come from its own allocation or are a guess;
  // what decides whether a deleted file's data can be taken on the file
  // system's word.
  virtual EChainCheck checkChain(const VolumeObject& entry) const = 0;

 protected:
  explicit FileSystemReader(const FileSystemInfo& info);
  VolumeImpl& volumeImpl() const { return *FVolume; }

 private:
  FileSystemInfo FInfo;
  std::unique_ptr<VolumeImpl> FVolume;
};

}  // namespace FileSystems

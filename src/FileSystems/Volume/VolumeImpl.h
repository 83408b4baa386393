#pragma once

#include "FileSystems/FileSystemInfo.h"
#include "FileSystems/Volume/LostFolderBudget.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

namespace Log {
class ObjectLogger;
}

namespace FileSystems {

class Volume;
class VolumeObjectImpl;

// The result of scanning one file system: its record, the root directory
// when the scanner identified it, the directories found but not hung into
// the tree (detached), and the counts of the living directory and file
// objects created for it. Owns its public face and the whole forest.
class VolumeImpl {
 public:
  explicit VolumeImpl(const FileSystemInfo& info);
  ~VolumeImpl();
  VolumeImpl(const VolumeImpl&) = delete;
  VolumeImpl& operator=(const VolumeImpl&) = delete;

  const FileSystemInfo& fileSystemInfo() const { return FFileSystemInfo; }
  Volume* publicObject() const { return FPublicObject.get(); }

  // Takes ownership. A root set before is kept as well (the scanners set the
  // root only while none is set).
  void setRootDirectory(VolumeObjectImpl* root);
  VolumeObjectImpl* rootDirectory() const { return FRootDirectory.get(); }
  // Takes ownership of a directory; any other object stays with the caller.
  void addDetachedDirectory(VolumeObjectImpl* directory);
  unsigned detachedDirectoryCount() const { return static_cast<unsigned>(FDetachedDirectories.size()); }
  // std::out_of_range at or past the count.
  VolumeObjectImpl* detachedDirectory(unsigned index) const { return FDetachedDirectories.at(index).get(); }

  // Called by the objects' constructor and destructor only.
  void registerObject(const VolumeObjectImpl* object);
  void unregisterObject(const VolumeObjectImpl* object);
  unsigned directoryCount() const { return FDirectoryCount; }
  unsigned fileCount() const { return FFileCount; }

  // What the scanner's guessing of lost folders did (LostFolderBudget.h).
  void setLostFolderNote(const LostFolderNote& note) { FLostFolderNote = note; }
  const LostFolderNote& lostFolderNote() const { return FLostFolderNote; }

  // A copy of `text`, NUL-terminated, living as long as the volume: the
  // entries' names, kept in a few large blocks rather than a string object
  // (and often an allocation) in each of a million entries. "" for empty.
  const char* keepText(std::string_view text);

  void debugPrint() const;
  void log(Log::ObjectLogger& logger) const;

 private:
  FileSystemInfo FFileSystemInfo;
  std::vector<std::unique_ptr<char[]>> FTextBlocks;
  std::size_t FTextUsed = 0;
  std::size_t FTextRoom = 0;
  std::unique_ptr<Volume> FPublicObject;
  std::unique_ptr<VolumeObjectImpl> FRootDirectory;
  std::deque<std::unique_ptr<VolumeObjectImpl>> FReplacedRoots;
  std::deque<std::unique_ptr<VolumeObjectImpl>> FDetachedDirectories;
  unsigned FDirectoryCount = 0;
  unsigned FFileCount = 0;
  LostFolderNote FLostFolderNote;
};

// The read-only public face of a scanned volume; every member forwards.
class Volume {
 public:
  explicit Volume(VolumeImpl* impl) : FImpl(impl) {}
  Volume(const Volume&) = delete;
  Volume& operator=(const Volume&) = delete;

  const FileSystemInfo& fileSystemInfo() const;
  // Null when no root directory was found.
  class VolumeObject* rootDirectory() const;
  unsigned detachedDirectoryCount() const;
  // std::out_of_range at or past the count.
  class VolumeObject* detachedDirectory(unsigned index) const;
  unsigned directoryCount() const;
  unsigned fileCount() const;
  // Whether the search for lost folders stopped at its limits, and what it kept.
  const LostFolderNote& lostFolderNote() const;

 private:
  VolumeImpl* FImpl;
};

}  // namespace FileSystems

#pragma once

#include "BlockIO/ExtentList.h"
#include "FileSystems/Volume/VolumeObject.h"
#include "Foundation/SystemTime.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Log {
class ObjectLogger;
}

namespace FileSystems {

class VolumeImpl;

// One file or directory that the volume scan found: names, size, flags, where
// its entry and data lie (byte offsets from the file system's first byte),
// the pieces of its data, and its place in the tree. A directory owns its
// children; the object owns its public face. Registered with its volume from
// construction to destruction, so the volume's counts follow the living
// objects. Built and read on the volume scan's thread only.
class VolumeObjectImpl {
 public:
  VolumeObjectImpl(VolumeImpl* volume, bool isDirectory);
  ~VolumeObjectImpl();
  VolumeObjectImpl(const VolumeObjectImpl&) = delete;
  VolumeObjectImpl& operator=(const VolumeObjectImpl&) = delete;

  // Takes ownership of child and becomes its parent.
  void addChild(VolumeObjectImpl* child);
  // Moves every child of other, in order, to this object; other keeps none.
  void adoptChildren(VolumeObjectImpl& other);
  // Deletes each child for which `drop(child)` is true; the others keep
  // their order.
  template <typename Drop>
  void removeChildrenIf(Drop drop) {
    if (FChildren)
      std::erase_if(*FChildren, [&drop](const std::unique_ptr<VolumeObjectImpl>& child) { return drop(*child); });
  }

  VolumeImpl* volume() const { return FVolume; }
  VolumeObject* publicObject() const { return &FPublicObject; }
  VolumeObjectImpl* parent() const { return FParent; }
  unsigned childCount() const { return FChildren ? static_cast<unsigned>(FChildren->size()) : 0; }
  // std::out_of_range at or past childCount.
  VolumeObjectImpl* child(unsigned index) const;
  std::string_view name() const { return FName; }
  std::string_view alternativeName() const { return FAlternativeName; }
  std::uint64_t size() const { return FSize; }
  bool isDirectory() const { return FIsDirectory; }
  bool isRegularFile() const { return !FIsDirectory; }
  bool isDeleted() const { return FIsDeleted; }
  // See VolumeObject::isDataGuessed.
  bool isDataGuessed() const { return FIsDataGuessed; }
  float score() const { return FScore; }
  std::uint64_t dataLocation() const { return FDataLocation; }
  std::uint64_t containerLocation() const { return FContainerLocation; }
  VolumeObjectImpl* duplicateOf() const { return FDuplicateOf; }
  const Utils::SystemTime& createTime() const { return FCreateTime; }
  const Utils::SystemTime& modifyTime() const { return FModifyTime; }
  const Utils::SystemTime& accessTime() const { return FAccessTime; }
  Utils::ExtentList& extentList() { return FExtentList; }
  const Utils::ExtentList& extentList() const { return FExtentList; }
  // See VolumeObject: what only some formats keep (NTFS).
  std::uint64_t entryNumber() const { return FExtras ? FExtras->EntryNumber : noEntryNumber; }
  bool isResident() const { return FExtras && FExtras->IsResident; }
  const std::vector<std::uint8_t>& residentData() const;
  const std::vector<DataRun>& dataRuns() const;
  std::uint32_t compressionUnit() const { return FExtras ? FExtras->CompressionUnit : 0; }
  bool isEncrypted() const { return FExtras && FExtras->IsEncrypted; }

  // Kept by the object's volume (VolumeImpl::keepText), which must be set.
  void setName(std::string_view name);
  void setAlternativeName(std::string_view name);
  void setSize(std::uint64_t size) { FSize = size; }
  void setDataLocation(std::uint64_t location) { FDataLocation = location; }
  void setContainerLocation(std::uint64_t location) { FContainerLocation = location; }
  void setIsDeleted(bool deleted) { FIsDeleted = deleted; }
  void setIsDataGuessed(bool guessed) { FIsDataGuessed = guessed; }
  void setScore(float score) { FScore = score; }
  void setDuplicateOf(VolumeObjectImpl* original) { FDuplicateOf = original; }
  // The times from the directory entry, where the file system keeps them.
  void setCreateTime(const Utils::SystemTime& time) { FCreateTime = time; }
  void setModifyTime(const Utils::SystemTime& time) { FModifyTime = time; }
  void setAccessTime(const Utils::SystemTime& time) { FAccessTime = time; }
  void setEntryNumber(std::uint64_t number) { extras().EntryNumber = number; }
  // Marks the data resident, held here whole; extentList() stays empty.
  void setResidentData(std::vector<std::uint8_t> data);
  void setDataRuns(std::vector<DataRun> runs) { extras().DataRuns = std::move(runs); }
  void setCompressionUnit(std::uint32_t bytes) { extras().CompressionUnit = bytes; }
  void setIsEncrypted(bool encrypted) { extras().IsEncrypted = encrypted; }

  // One debug line per object of the subtree, in pre-order.
  void debugPrint(unsigned depth) const;
  void log(Log::ObjectLogger& logger) const;

 private:
  VolumeImpl* FVolume;
  // Held in place: an allocation of its own cost a volume 24 bytes a file.
  mutable VolumeObject FPublicObject{this};
  VolumeObjectImpl* FDuplicateOf = nullptr;
  VolumeObjectImpl* FParent = nullptr;
  // A vector, not a deque: an empty deque allocates over 500 bytes, and a
  // volume holds an object per file. Apart, made with the first child: a
  // file has none, and an empty vector in place cost it 16 bytes more.
  using Children = std::vector<std::unique_ptr<VolumeObjectImpl>>;
  std::unique_ptr<Children> FChildren;
  // NUL-terminated, never null; the volume's copies (a renamed entry leaves
  // its old name there).
  const char* FName = "";
  const char* FAlternativeName = "";
  bool FIsDirectory;
  bool FIsDeleted = false;
  bool FIsDataGuessed = false;
  float FScore = 0.0f;
  std::uint64_t FSize = 0;
  std::uint64_t FDataLocation = 0;
  std::uint64_t FContainerLocation = 0;
  Utils::ExtentList FExtentList;
  Utils::SystemTime FCreateTime;
  Utils::SystemTime FModifyTime;
  Utils::SystemTime FAccessTime;
  // Apart, so that a FAT volume's objects pay one pointer for them.
  struct Extras {
    std::uint64_t EntryNumber = noEntryNumber;
    bool IsResident = false;
    bool IsEncrypted = false;
    std::uint32_t CompressionUnit = 0;
    std::vector<std::uint8_t> ResidentData;
    std::vector<DataRun> DataRuns;
  };
  Extras& extras();
  std::unique_ptr<Extras> FExtras;
};

// "'PHOTO.JPG' Size 1234 Type F Deleted false Score 1 ContainerSector 20 DataSector 36".
std::ostream& operator<<(std::ostream& stream, const VolumeObjectImpl& object);

}  // namespace FileSystems

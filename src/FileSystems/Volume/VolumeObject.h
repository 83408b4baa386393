#pragma once

#include "BlockIO/ExtentList.h"
#include "Foundation/SystemTime.h"

#include <cstdint>

namespace FileSystems {

class Volume;
class VolumeObjectImpl;

// The read-only public face of one found file or directory; owned by its
// implementation and living exactly as long. Every member forwards.
class VolumeObject {
 public:
  explicit VolumeObject(VolumeObjectImpl* impl) : FImpl(impl) {}
  VolumeObject(const VolumeObject&) = delete;
  VolumeObject& operator=(const VolumeObject&) = delete;

  Volume* volume();
  const Volume* volume() const;
  unsigned childCount() const;
  // std::out_of_range at or past childCount.
  VolumeObject* child(unsigned index);
  const VolumeObject* child(unsigned index) const;
  // Null for a root or detached directory.
  VolumeObject* parent() const;
  // NUL-terminated UTF-8, or null when empty; valid while the object lives.
  const char* name() const;
  const char* alternativeName() const;
  std::uint64_t size() const;
  bool isDirectory() const;
  bool isRegularFile() const;
  bool isDeleted() const;
  const Utils::SystemTime& createTime() const;
  const Utils::SystemTime& modifyTime() const;
  const Utils::SystemTime& accessTime() const;
  float score() const;
  // Byte ranges relative to the file system's first byte, in file order.
  const Utils::ExtentList& extentList() const;
  // True when the extents are a guess: one run from the first cluster, since
  // no chain (or, on exFAT, no run of the entry's own) says where the data
  // lies; a deleted FAT file's freed chain is the usual case. False when a
  // chain or the entry itself gave them.
  bool isDataGuessed() const;
  VolumeObject* duplicateOf() const;

 private:
  VolumeObjectImpl* FImpl;
};

}  // namespace FileSystems

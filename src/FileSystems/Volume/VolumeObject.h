#pragma once

#include "BlockIO/ExtentList.h"
#include "Foundation/SystemTime.h"

#include <cstdint>
#include <vector>

namespace FileSystems {

class Volume;
class VolumeObjectImpl;

// No number: the format does not number its entries (FAT, exFAT).
inline constexpr std::uint64_t noEntryNumber = ~std::uint64_t{0};

// One piece of a file's data in file order; volume-relative. A sparse piece
// has no bytes on the volume: it reads as Length zero bytes.
struct DataRun {
  std::uint64_t Offset = 0;  // volume byte offset; unused when Sparse
  std::uint64_t Length = 0;
  bool Sparse = false;
};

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

  // The file system's own number of the entry (the MFT record number on
  // NTFS); noEntryNumber where the format has none.
  std::uint64_t entryNumber() const;
  // Where the file system keeps the data inside its own metadata (an NTFS
  // resident $DATA): the file's whole bytes, update-sequence fixups undone.
  // extentList() is then empty.
  bool isResident() const;
  const std::vector<std::uint8_t>& residentData() const;
  // The data run layout with holes, for a file with a sparse piece or a
  // compressed one; empty when extentList() alone gives the data.
  // extentList() always holds just the pieces that lie on the volume (for
  // overlap and merge decisions).
  const std::vector<DataRun>& dataRuns() const;
  // Bytes in one compression unit of NTFS (LZNT1) compressed data, 0 when
  // the data is stored as it reads. With compression, dataRuns() holds the
  // raw runs, each unit's compressed clusters followed by its sparse tail.
  std::uint32_t compressionUnit() const;
  // Encrypted by the file system (NTFS EFS): listed, never saved as a
  // good file.
  bool isEncrypted() const;

 private:
  VolumeObjectImpl* FImpl;
};

}  // namespace FileSystems

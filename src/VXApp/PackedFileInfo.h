#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "FileInfo/FileInformation.h"

namespace VXApp {

// A file's metadata record as a found item keeps it: one heap block of
// packed bytes (its type, its presence flags, then only the values that
// differ from a cleared record's, numbers as varints, texts with their
// lengths) in place of a FileInformation of nearly 200 bytes with a heap
// entry per text. A camera photo's record takes about 90 bytes so. Empty
// (no block) is a cleared record. Unpacking gives back the same record:
// every element's presence, and the value of each present one (and of what
// a present derived element is made of), so every display text. Past a set
// count of found items the block goes to the scan result's spill file and
// only its offset stays.
class PackedFileInfo {
 public:
  PackedFileInfo() = default;
  explicit PackedFileInfo(const FileInf::FileInformation& info) { pack(info); }
  ~PackedFileInfo() { release(); }
  PackedFileInfo(PackedFileInfo&& other) noexcept : FWord(std::exchange(other.FWord, 0)) {}
  PackedFileInfo& operator=(PackedFileInfo&& other) noexcept {
    if (this != &other) {
      release();
      FWord = std::exchange(other.FWord, 0);
    }
    return *this;
  }
  PackedFileInfo(const PackedFileInfo&) = delete;
  PackedFileInfo& operator=(const PackedFileInfo&) = delete;

  void pack(const FileInf::FileInformation& info);
  void clear() { release(); }
  // Held in memory: unpacked here. A spilled record unpacks as a cleared
  // one; its block is read back by whoever holds the spill file.
  FileInf::FileInformation unpack() const;
  FileInf::EFileType fileType() const;
  // The block in memory (a varint of the payload's length, then the
  // payload); empty when cleared or spilled.
  std::span<const std::uint8_t> block() const;
  // The record of a block as block() gave it, read back from elsewhere; a
  // block cut short or damaged gives what could be read, never more.
  static FileInf::FileInformation unpackBlock(std::span<const std::uint8_t> block);
  static FileInf::EFileType fileTypeOfBlock(std::span<const std::uint8_t> block);

  // Moved out of memory: the block is dropped, the offset where it was
  // written kept in its place (below 2^63).
  void setSpilled(std::uint64_t offset);
  bool spilled() const { return (FWord & 1) != 0; }
  std::uint64_t spillOffset() const { return FWord >> 1; }

 private:
  void release();
  // A heap block's address (even), or a spill offset shifted left and
  // tagged with 1, or 0 for a cleared record: one word in the item.
  std::uintptr_t FWord = 0;
  static_assert(sizeof(std::uintptr_t) == sizeof(std::uint64_t));
};

}  // namespace VXApp

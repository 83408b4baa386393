#pragma once

// A FAT32 volume image made at test time with the Debian tools (mkfs.vfat,
// mcopy, mdel from dosfstools and mtools), in a temporary folder removed with
// the object. Files are copied in one after another (a fresh volume stores
// each contiguously, at a cluster start); deleted files keep their bytes.

#include "TestKit/TempDir.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TestKit {

class FatImage {
 public:
  // A volume of `kibibytes` KiB (FAT32 wants at least about 33 MiB with one
  // sector per cluster) with clusters of `sectorsPerCluster` × 512 bytes.
  // Fails the current test when the tools are missing or refuse.
  explicit FatImage(std::uint32_t kibibytes = 40000, std::uint32_t sectorsPerCluster = 1);

  // Copies the bytes in as a file of the root folder ("NAME.EXT" rules apply);
  // false (and a test failure) when the tool refuses.
  bool add(const std::string& name, const std::vector<std::uint8_t>& bytes);
  // Deletes the file the way a user does: its directory entry is marked
  // free and its clusters released, its bytes stay.
  bool remove(const std::string& name);

  const std::string& path() const { return FPath; }
  // The whole image as it is now.
  std::vector<std::uint8_t> bytes() const;

 private:
  TempDir FDir;
  std::string FPath;
  unsigned FFileNumber = 0;
};

}  // namespace TestKit

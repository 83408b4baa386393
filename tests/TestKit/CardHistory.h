#pragma once

// A memory card written the way cameras and their users write them, on a
// FAT32 image (mkfs.vfat and mtools, through FatImage) or an exFAT one
// (mkfs.exfat and ExfatImage): folders, files written one after another or
// into the lowest free clusters (then in pieces around the files kept, as a
// camera fills the holes deleted shots left), deletions. Every file's
// clusters are recorded when it is written, so that a test knows afterwards
// which deleted files still hold their bytes and which were written over.

#include "TestKit/ExfatImage.h"
#include "TestKit/FatImage.h"
#include "TestKit/TempDir.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace TestKit {

class CardHistory {
 public:
  using Bytes = std::vector<std::uint8_t>;
  using Runs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

  struct File {
    std::string Folder;  // "DCIM/100CAMRA/"; "" in the root
    std::string Name;
    Bytes Data;
    bool Deleted = false;
    Runs Clusters;  // image byte offset and length of each run of its clusters, in file order
  };

  // FAT32 of `kibibytes` KiB with clusters of `sectorsPerCluster` sectors,
  // labelled "VX5TEST" (FatImage).
  static std::unique_ptr<CardHistory> fat32(std::uint32_t kibibytes, std::uint32_t sectorsPerCluster);
  // exFAT of `kibibytes` KiB with clusters of `clusterSize` ("4K"), labelled `label`.
  static std::unique_ptr<CardHistory> exfat(std::uint32_t kibibytes, const std::string& clusterSize,
                                            const std::string& label);

  // A folder ("DCIM/100CAMRA") in one made before.
  void makeFolder(const std::string& path);
  // Writes a file into a folder made before ("" the root): after the last
  // file written, or with intoHoles into the lowest free clusters, in pieces
  // where no hole holds it. Fails the test when the tools refuse.
  void write(const std::string& folder, const std::string& name, Bytes data, bool intoHoles = false);
  // Deletes the file as a driver does: its entry marked deleted, its
  // clusters freed, its bytes left.
  void remove(const std::string& folder, const std::string& name);

  const std::vector<File>& files() const { return FFiles; }
  // Whether the file's clusters still hold its bytes.
  bool intact(const File& file) const;
  const std::string& path() const { return FPath; }
  // A digest of the whole image (64-bit FNV-1a), read in pieces: the image
  // may be hundreds of MiB, mostly never written.
  std::uint64_t digest() const;

 private:
  CardHistory() = default;
  File& find(const std::string& folder, const std::string& name);

  TempDir FDir;
  std::string FPath;
  std::unique_ptr<FatImage> FFat;
  std::unique_ptr<ExfatImage> FExfat;
  std::map<std::string, std::uint32_t> FExfatFolders;  // path -> first cluster
  std::uint32_t FExfatSeconds = 0;
  std::vector<File> FFiles;
};

}  // namespace TestKit

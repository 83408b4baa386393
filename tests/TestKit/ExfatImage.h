#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace TestKit {

// Puts files and folders into an exFAT image made by mkfs.exfat, the way a
// driver would, since no Debian tool writes into exFAT without mounting: data
// goes into the first free clusters that hold it (contiguous, NoFatChain) or,
// when asked, into clusters linked in the FAT (fragmented if wanted); each
// cluster is marked in the allocation bitmap, and the entry set (file,
// stream extension, file names) goes into the first free slots of its
// directory, with its checksum and name hash (names are up-cased in ASCII
// only). The short addFile/removeFile work on the root with ASCII names of at
// most 15 characters, as before.
class ExfatImage {
 public:
  explicit ExfatImage(const std::string& path);
  // False when the file is no exFAT image this class understands.
  bool ok() const { return FOk; }

  // Byte offset of the file's data in the image; -1 when it does not fit or
  // the name is not supported.
  std::int64_t addFile(const std::string& name, const std::vector<std::uint8_t>& data);
  // Deletes as a driver does: the entries lose their in-use bit and the
  // clusters are freed; the data stays where it was. False when not found.
  bool removeFile(const std::string& name);

  std::uint32_t clusterSize() const { return FClusterSize; }
  std::uint32_t rootCluster() const { return FRootCluster; }

  // The general form, for folders, long and Unicode names, chains and times.
  struct Entry {
    std::string Name;                // UTF-8, up to 255 UTF-16 code units
    bool Chained = false;            // clusters linked in the FAT (else NoFatChain, contiguous)
    bool Fragmented = false;         // with Chained: every other free cluster
    // With Chained: the first free clusters wherever they lie, as a driver
    // fills the holes deleted files left (in pieces when no hole holds it).
    bool FirstFree = false;
    std::uint32_t Timestamp = 44u << 25 | 1u << 21 | 1u << 16;  // 2024-01-01 00:00:00, local
    std::uint8_t TenMilliseconds = 0;
    std::uint8_t UtcOffset = 0;      // bit 7: valid; 7-bit signed quarter hours
  };
  // A file in the directory whose first cluster is `directory` (the root or
  // one made by makeDirectory); its data's first cluster, or 0 when it did
  // not fit (and a test failure) or the data is empty.
  std::uint32_t addFile(std::uint32_t directory, const Entry& entry, const std::vector<std::uint8_t>& data);
  // Two files written at once by turns, a cluster of one then a cluster of
  // the other, into the first free clusters (as a camera writes a movie and
  // its companion); the rest of the longer one after the shorter ends.
  // Chained. lastClusters() then holds the first file's, secondClusters()
  // the second's. False when they do not fit.
  bool addFilesByTurns(std::uint32_t directory, const Entry& first, const std::vector<std::uint8_t>& firstData,
                       const Entry& second, const std::vector<std::uint8_t>& secondData);
  const std::vector<std::uint32_t>& secondClusters() const { return FSecondClusters; }
  // A folder of `clusters` zeroed clusters; its first cluster, 0 on failure.
  std::uint32_t makeDirectory(std::uint32_t directory, const Entry& entry, std::uint32_t clusters = 1);
  // The clusters the last addFile or makeDirectory took, in file order, and
  // where a cluster's bytes lie in the image.
  const std::vector<std::uint32_t>& lastClusters() const { return FLastClusters; }
  std::uint64_t clusterOffset(std::uint32_t cluster) const;
  // Deletes a file or folder entry of `directory` by name as a driver does:
  // in-use bits cleared, clusters freed in the bitmap (the FAT is kept).
  bool remove(std::uint32_t directory, const std::string& name);

 private:
  // Clusters of a directory made here, or of the root (its first cluster).
  std::vector<std::uint32_t> directoryClusters(std::uint32_t directory) const;
  std::vector<std::uint32_t> allocate(std::uint32_t count, bool fragmented, bool firstFree = false);
  void setFatEntry(std::uint32_t cluster, std::uint32_t value);
  // Writes an entry set into the first run of free slots of the directory.
  bool writeEntrySet(std::uint32_t directory, const std::vector<std::uint8_t>& set);
  std::vector<std::uint8_t> entrySet(const Entry& entry, std::uint16_t attributes, std::uint32_t first,
                                     std::uint64_t length);

  std::map<std::uint32_t, std::vector<std::uint32_t>> FDirectories;
  std::uint64_t FFatOffset = 0;  // bytes

  std::vector<std::uint8_t> read(std::uint64_t offset, std::size_t length);
  void write(std::uint64_t offset, const std::vector<std::uint8_t>& bytes);
  bool bitmapBit(std::uint32_t cluster);
  void setBitmapBit(std::uint32_t cluster, bool used);

  std::fstream FFile;
  bool FOk = false;
  std::uint32_t FSectorSize = 0;
  std::uint32_t FClusterSize = 0;
  std::uint64_t FHeapOffset = 0;  // bytes
  std::uint32_t FClusterCount = 0;
  std::uint32_t FRootCluster = 0;
  std::uint32_t FBitmapCluster = 0;
  // Every cluster below it is in use: allocation starts its search here, so
  // thousands of folders are made in linear time.
  std::uint32_t FFirstMaybeFree = 2;
  std::vector<std::uint32_t> FLastClusters;
  std::vector<std::uint32_t> FSecondClusters;
};

}  // namespace TestKit

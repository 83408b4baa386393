#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace TestKit {

// Puts files into an exFAT image made by mkfs.exfat, the way a driver would,
// since no Debian tool writes into exFAT without mounting: each file goes into
// the first run of free clusters that holds it (contiguous, no FAT chain), is
// marked in the allocation bitmap and gets a File, Stream Extension and File
// Name entry in the root directory. Only short ASCII names (at most 15
// characters) and the root directory's first cluster are supported: enough
// for test images, refused otherwise.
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

 private:
  std::uint64_t clusterOffset(std::uint32_t cluster) const;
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
};

}  // namespace TestKit

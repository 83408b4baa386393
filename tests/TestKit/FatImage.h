#pragma once

// A FAT volume image made at test time with the Debian tools (mkfs.vfat,
// mcopy, mmd, mren, mdel from dosfstools and mtools), in a temporary folder
// removed with the object. Files are copied in one after another (a fresh
// volume stores each contiguously, at a cluster start); deleted files keep
// their bytes. mtools runs with LC_ALL=C.UTF-8 (names are UTF-8; short names
// go to code page 850) and the test's TZ=UTC.

#include "TestKit/FatVolume.h"
#include "TestKit/TempDir.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace TestKit {

class FatImage {
 public:
  // A volume of `kibibytes` KiB (FAT32 wants at least about 33 MiB with one
  // sector per cluster) with clusters of `sectorsPerCluster` × 512 bytes.
  // Fails the current test when the tools are missing or refuse.
  explicit FatImage(std::uint32_t kibibytes = 40000, std::uint32_t sectorsPerCluster = 1);
  // The same on a medium whose every byte reads `fill` before mkfs.vfat
  // writes its structures: FF for erased flash, which the tool does not
  // clear (the data area keeps it wherever no file is written).
  FatImage(std::uint32_t kibibytes, std::uint32_t sectorsPerCluster, std::uint8_t fill);
  // A volume of any FAT kind and geometry (OffsetSectors must be 0).
  explicit FatImage(const FatFormat& format);

  // Copies the bytes in as a file of the root folder ("NAME.EXT" rules apply);
  // false (and a test failure) when the tool refuses.
  bool add(const std::string& name, const std::vector<std::uint8_t>& bytes);
  // Deletes the file the way a user does: its directory entry is marked
  // free and its clusters released, its bytes stay.
  bool remove(const std::string& name);
  // Deletes a folder with everything in it (mdeltree): every entry inside
  // and the folder's own entry are marked free, the bytes stay.
  bool removeTree(const std::string& name);
  // Copies many files into `folder` ("" for the root) with one mcopy call,
  // in the order given; names are taken as they are.
  bool addFiles(const std::string& folder,
                const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& files);
  // As add, with the file's times set first by touch -d `when` ("2031-06-01
  // 12:00:00") and kept by mcopy -m.
  bool addDated(const std::string& name, const std::vector<std::uint8_t>& bytes, const std::string& when);
  // A folder (mmd); names may contain "/" for nested folders.
  bool makeDirectory(const std::string& name);
  // Writes the volume label into the root directory (mlabel).
  bool setLabel(const std::string& label);
  // Renames in place (mren).
  bool rename(const std::string& from, const std::string& to);
  // Makes the next copy take the lowest free clusters first, as a camera
  // does, so that it fills the holes deleted files left: the FAT32 FSInfo
  // sector's next-free hint is set to "unknown" (mtools otherwise allocates
  // after the last cluster it handed out).
  bool allocateFromStart();

  // Where the file's clusters lie (mshowfat): image byte offset and length
  // of each run of whole clusters, in file order; empty (and a test
  // failure) when the tool refuses.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> clusterRuns(const std::string& name) const;

  const std::string& path() const { return FPath; }
  // The whole image as it is now.
  std::vector<std::uint8_t> bytes() const;

 private:
  TempDir FDir;
  bool copyIn(const std::vector<std::string>& options, const std::string& name, const std::vector<std::uint8_t>& bytes,
              const std::string& when);

  std::string FPath;
  unsigned FFileNumber = 0;
  mutable FatGeometry FGeometry;  // read once, by clusterRuns
};

// Gives a file a new long name of up to 13 UTF-16 units in an image's bytes,
// whatever the tools would allow ("../x", "a/b", control characters): its one
// long-name entry is found by the first five characters of the old name
// (ASCII, at least five, at most 13) and all 13 character slots are rewritten,
// the name ended by a NUL and padded as usual. The entry's checksum stays
// right: it covers the short name only.
void setLongName(std::vector<std::uint8_t>& image, const std::string& oldName, const std::u16string& name);

}  // namespace TestKit

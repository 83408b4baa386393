#pragma once

// Folder trees nested thousands deep, which no tool here makes in reasonable
// time (each mmd call walks the whole path): the FAT32 tree is written as
// directory entries and FAT links straight into a volume that mkfs.vfat made,
// so fsck.fat can check it; the exFAT tree goes through ExfatImage. The
// folders are all named "D", one inside the other; files sit at the levels
// asked (level 0 is the root).

#include <cstdint>
#include <string>
#include <vector>

namespace TestKit {

struct DeepTreeFile {
  unsigned Level;
  std::string Name;  // FAT: an 8.3 name in capitals ("F1.BIN"); exFAT: any
  std::vector<std::uint8_t> Data;
};

// The path the scan gives a file at `level`: "D/D/.../" (level times).
std::string deepTreePath(unsigned level);

// A FAT32 volume of 40,000 KiB (512-byte clusters) at `path` with `levels`
// nested folders and the files; false (and a test failure) when the tools
// refuse or the tree does not fit.
bool makeDeepFatTree(const std::string& path, unsigned levels, const std::vector<DeepTreeFile>& files);

// An exFAT volume of `kibibytes` KiB (512-byte clusters) at `path`, the same.
bool makeDeepExfatTree(const std::string& path, std::uint64_t kibibytes, unsigned levels,
                       const std::vector<DeepTreeFile>& files);

}  // namespace TestKit

#pragma once

// What the FAT and exFAT scanner tests read back from a scanned volume: its
// tree by path and a file's bytes through its extents; and the noise they
// fill their files with.

#include "FileSystems/Volume/VolumeObject.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace FileSystems::VolumeScanKit {

// `length` bytes of xorshift noise, the same for the same seed.
std::vector<std::uint8_t> noise(std::size_t length, std::uint64_t seed);

struct Found {
  const VolumeObject* Object;
  std::string Path;
};

// The tree below dir, each object with its path below it ("DCIM/IMG1.JPG");
// "." and ".." left out.
void collect(const VolumeObject* dir, const std::string& prefix, std::vector<Found>& out);

// The tree below root by path (none for a null root); a path met twice fails
// the test.
std::map<std::string, const VolumeObject*> byPath(const VolumeObject* root);

// The first size() bytes of the object's extents, read from the image, whose
// file system begins at sector `first`.
std::vector<std::uint8_t> dataOf(const std::vector<std::uint8_t>& image, std::uint64_t first,
                                 const VolumeObject& object);

}  // namespace FileSystems::VolumeScanKit

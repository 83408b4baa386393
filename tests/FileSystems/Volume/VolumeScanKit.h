#pragma once

// What the FAT and exFAT scanner tests read back from a scanned volume: its
// tree by path and a file's bytes through its extents; and the noise they
// fill their files with.

#include "BlockIO/DataView.h"
#include "FileSystems/Volume/VolumeAnalyzer.h"
#include "FileSystems/Volume/VolumeImpl.h"
#include "FileSystems/Volume/VolumeObject.h"
#include "TestKit/FaultyDataView.h"
#include "TestKit/Noise.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace FileSystems::VolumeScanKit {

// `length` bytes of xorshift noise, the same for the same seed.
using TestKit::noise;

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

// Every object of the volume by path: the root's tree as byPath gives it,
// each detached tree below its own name ("Lost folders/7/IMG1.JPG").
std::map<std::string, const VolumeObject*> allPaths(const Volume& volume);

// Every object the volume counts hangs in its root or a detached tree, each
// below its parent, and the walk ends (no loop).
void expectAllReachable(const Volume& volume);

// The layout analysis (at `layoutLevel`) and the volume scan of the first file
// system it finds at one of the engine's levels: options (SR, data area) =
// (0, 0), (0, 1), (1, 1); the guessing of lost folders within `limits`
// (the analyzer's own when unset). Result is null when no file system is
// found.
struct Scan {
  std::unique_ptr<VolumeAnalyzer> Analyzer;
  std::uint64_t FirstSector = 0;
  const Volume* Result = nullptr;
};
Scan scanAt(Utils::DataView& device, int level, int layoutLevel = 1,
            const std::optional<LostFolderLimits>& limits = std::nullopt);

// The first size() bytes of the object's extents, read from the image, whose
// file system begins at sector `first`.
std::vector<std::uint8_t> dataOf(const std::vector<std::uint8_t>& image, std::uint64_t first,
                                 const VolumeObject& object);

// One scanAt with the device's reads counted afresh: how many touched the
// data of the object at `path` past its first sector, and every path found
// (as allPaths gives them). Nothing, and a test failure, without a volume or
// such an object.
struct CountedScan {
  std::size_t Reads = 0;
  std::vector<std::string> Paths;
};
std::optional<CountedScan> scanCountingReads(TestKit::FaultyDataView& device, int level, const std::string& path);

}  // namespace FileSystems::VolumeScanKit

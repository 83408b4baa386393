#pragma once

#include <array>
#include <cstdint>

namespace FileSystems {

// The volume analyzer's options, as every scanner receives them.
enum EVolumeAnalyzerOption : std::uint32_t {
  vaoDataArea = 0,             // scan the whole data area
  vaoSectorSet = 1,            // scan the file system's sector set SR as well
  vaoPassedOn = 2,             // kept and passed on; no scanner acts on it
  vaoDirectoryWithoutDot = 3,  // FAT: a directory sector without dot entry may start a directory
};
inline constexpr unsigned kVolumeAnalyzerOptionCount = 4;
using VolumeAnalyzerOptions = std::array<std::uint64_t, kVolumeAnalyzerOptionCount>;

}  // namespace FileSystems

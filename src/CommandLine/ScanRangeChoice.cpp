#include "CommandLine/ScanRangeChoice.h"

#include "BlockIO/DataAccessError.h"
#include "BlockIO/RandomAccessStreamDataView.h"
#include "Foundation/File.h"
#include "VolumeSystems/VolumeSystemDetection.h"

#include <array>
#include <cstring>

namespace CommandLine {

namespace {

constexpr std::uint64_t sectorBytes = 512;

// The first sector of each of the MBR's four slots (0 for an empty one).
std::array<std::uint64_t, 4> slotStarts(Utils::DataView& view) {
  std::array<std::uint64_t, 4> starts{};
  const std::uint8_t* mbr = view.data(0, 512);
  if (mbr == nullptr) return starts;
  for (std::size_t slot = 0; slot < starts.size(); ++slot) {
    const std::uint8_t* entry = mbr + 446 + 16 * slot;
    starts[slot] = static_cast<std::uint64_t>(entry[8]) | static_cast<std::uint64_t>(entry[9]) << 8 |
                   static_cast<std::uint64_t>(entry[10]) << 16 | static_cast<std::uint64_t>(entry[11]) << 24;
  }
  return starts;
}

}  // namespace

ScanRangeChoice chooseScanRange(const std::string& source, std::optional<std::uint32_t> partition,
                                std::optional<std::uint64_t> offset) {
  ScanRangeChoice choice;
  if (!partition && !offset) return choice;
  Files::File file{source};
  if (!file.open(false)) {
    choice.FProblem = "cannot open " + source + ": " + std::strerror(file.lastError());
    return choice;
  }
  const std::int64_t size = file.size();
  if (size <= 0) {
    choice.FProblem = source + " holds nothing to scan";
    return choice;
  }
  const std::uint64_t end = static_cast<std::uint64_t>(size) / sectorBytes * sectorBytes;
  if (offset) {
    if (*offset % sectorBytes != 0 || *offset >= end) {
      choice.FProblem = "--offset " + std::to_string(*offset) + " is not a multiple of 512 inside " + source + " (" +
                        std::to_string(end) + " bytes)";
      return choice;
    }
    choice.FBegin = *offset;
    choice.FEnd = end;
    return choice;
  }
  try {
    Utils::RandomAccessStreamDataView view(file, sectorBytes);
    const VolumeSystems::VolumeSystemDetection table = VolumeSystems::detectVolumeSystem(view, 0);
    if (table.Match != VolumeSystems::vmOne) {
      choice.FProblem = source + " has no partition table VX5 reads";
      return choice;
    }
    const std::array<std::uint64_t, 4> starts = slotStarts(view);
    std::uint32_t logical = 4;
    for (const VolumeSystems::VolumeInfo& volume : table.System->volumes()) {
      std::uint32_t number = 0;
      if (volume.TableSector == table.System->firstSector()) {
        for (std::size_t slot = 0; slot < starts.size() && number == 0; ++slot)
          if (starts[slot] == volume.Sectors.begin()) number = static_cast<std::uint32_t>(slot + 1);
      } else {
        number = ++logical;
      }
      if (number != *partition) continue;
      const std::uint64_t first = volume.Sectors.begin();
      const std::uint64_t last = volume.Sectors.end();
      if (first >= end / sectorBytes) break;
      choice.FBegin = first * sectorBytes;
      choice.FEnd = std::min(end, last > end / sectorBytes ? end : last * sectorBytes);
      return choice;
    }
  } catch (const Utils::DataAccessError&) {
    // A table cut short: as if it listed no such partition.
  }
  choice.FProblem = source + " has no partition " + std::to_string(*partition) + " (see --list)";
  return choice;
}

}  // namespace CommandLine

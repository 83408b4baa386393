#include "FileSystems/FATTableEntries.h"

#include "BlockIO/DataView.h"

#include <limits>

namespace FileSystems::FATTable {

const std::uint8_t* readSector(Utils::DataView& view, std::uint64_t sector, std::uint32_t length) {
  if (sector > std::numeric_limits<std::uint64_t>::max() / kSectorBytes) return nullptr;
  return view.atpnothrow<std::uint8_t>(sector * kSectorBytes, length);
}

}  // namespace FileSystems::FATTable

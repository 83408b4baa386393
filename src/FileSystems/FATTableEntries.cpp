#include "FileSystems/FATTableEntries.h"

#include "BlockIO/DataView.h"
#include "Foundation/SaturatingMath.h"

#include <limits>

namespace FileSystems::FATTable {

const std::uint8_t* readSector(Utils::DataView& view, std::uint64_t sector, std::uint32_t length) {
  const auto offset = Utils::checkedMul(sector, std::uint64_t{kSectorBytes});
  if (!offset) return nullptr;
  return view.atpnothrow<std::uint8_t>(*offset, length);
}

}  // namespace FileSystems::FATTable

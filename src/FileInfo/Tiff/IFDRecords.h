#pragma once

#include <cstdint>

namespace FileInf {

// The raw records of an IFD, read with DataView::at/atp and decoded in the
// structure's byte order by their readers: a 16-bit entry count, then 12-byte
// entries (tag, data type, element count, value or value offset).
struct IFDHeaderStandard {
  std::uint8_t bytes[2];
};

struct IFDEntryStandard {
  std::uint8_t bytes[12];
};

static_assert(sizeof(IFDHeaderStandard) == 2 && sizeof(IFDEntryStandard) == 12);

}  // namespace FileInf

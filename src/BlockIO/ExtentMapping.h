#pragma once

#include "BlockIO/Extent.h"
#include "BlockIO/ExtentSet.h"

namespace Utils {

// Maps range, counted in the logical space made by laying the members of set
// end to end, onto the members that hold it. result receives the device
// ranges; a range that runs past the set's end is mapped as far as the members
// reach. False (result untouched) when range begins at or beyond set.sum().
[[nodiscard]] bool mapExtentRange(const Extent& range, const ExtentSet& set, ExtentSet& result);

}  // namespace Utils

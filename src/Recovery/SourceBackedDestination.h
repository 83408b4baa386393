#pragma once

#include <string>

#include "linux/SourceBacking.h"

namespace VXApp {

// Whether saving into `destination` (a folder, made or still to be made)
// would write onto the scanned source `source` (an image file or a device
// node): the destination is the source, or lies on a file system the source
// backs, through a loop device over it or over one of its partitions (see
// Platform::SourceBacking). False when the source cannot be looked at.
bool destinationOnSource(const std::string& source, const std::string& destination,
                         const Platform::BackingRoots& roots = Platform::BackingRoots());

}  // namespace VXApp

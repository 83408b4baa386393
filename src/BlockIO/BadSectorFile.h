#pragma once

#include "BlockIO/BadSectorMap.h"
#include "Foundation/ErrorCodes.h"
#include "Foundation/FileOwner.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Utils {

// The list of a device copy's unreadable sectors, kept beside the image as
// "<image>.badsectors" so that a scan of the copy knows them. A text file:
// lines beginning with '#' are comments; every other line is one range,
// "<first> <count>" in decimal, counted in 512-byte sectors from the image's
// start whatever the device's own sector size, ascending and not touching.
// The sectors it names are zeros in the image.

// "<imagePath>.badsectors".
std::string badSectorFilePath(const std::string& imagePath);

// Writes the ranges, given in sectors of `sectorSize` bytes from the image's
// start, creating or replacing the file as its image is made
// (Files::File::createForUser: never through a symbolic link, the user's
// umask, given to the owner). resOK, or the mapped system error.
ErrorCodes::EResult writeBadSectorFile(const std::string& path, const std::vector<BadSectorMap::Range>& ranges,
                                       std::uint32_t sectorSize, const Files::FileOwner& owner = {});

// Adds the file's ranges to the map of a device that reads the image's bytes
// from `imageOffset` on in blocks of `blockSize`: a block that holds any
// listed byte is bad; ranges outside the device are left out. resNotFound
// without a file (no list: nothing is known), resInvalidData for a line that
// is neither a comment nor two numbers (nothing is added then), else resOK.
ErrorCodes::EResult readBadSectorFile(const std::string& path, std::uint64_t imageOffset, std::uint32_t blockSize,
                                      std::uint64_t blockCount, BadSectorMap& map);

}  // namespace Utils

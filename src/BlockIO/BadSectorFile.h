#pragma once

#include "BlockIO/BadSectorMap.h"
#include "Foundation/ErrorCodes.h"
#include "Foundation/FileOwner.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Utils {

// The list of a device copy's unreadable sectors, kept beside the image as
// "<image>.badsectors" so that a scan of the copy knows them. It is used only
// for the image it was made from, which it names in its first lines:
//
//   # VX5 bad-sector map 2
//   # image size 1048576 bytes
//   # image sha256 of first and last MiB <64 lower-case hex digits>
//
// then lines beginning with '#' are comments; every other line is one range,
// "<first> <count>" in decimal, counted in 512-byte sectors from the image's
// start whatever the device's own sector size. The sectors it names are zeros
// in the image.
//
// A GNU ddrescue mapfile copied there is read too: its "# Command line:"
// must name the image's file name as its output file (and no output
// position), and its blocks must cover the image exactly; every block not
// marked '+' (finished) is taken as unread.

// What names an image to its map: its size and the SHA-256 of its first MiB
// followed by its last MiB (the whole image, twice, when it is smaller than
// that); and its file name, for a ddrescue mapfile.
struct ImageIdentity {
  static constexpr std::uint64_t hashedBytes = 1ull << 20;
  std::uint64_t size = 0;
  std::string sha256;
  std::string fileName;
};

// Reads the image's first and last MiB. resOK, or the mapped system error.
[[nodiscard]] ErrorCodes::EResult identifyImage(const std::string& imagePath, ImageIdentity& identity);

// What became of the map beside an image.
enum class EBadSectorMapUse {
  absent,      // no map: nothing is known
  used,        // it names the image: its ranges are taken
  unnamed,     // it names no image (an older map, or not a map of ours)
  otherImage,  // it names another image
  damaged,     // a line is no range, or the file is too long to be a map
  unreadable,  // the map or the image could not be read
};

// "absent", "used", "unnamed", "other image", "damaged", "unreadable".
const char* badSectorMapUseText(EBadSectorMapUse use);

struct BadSectorMapVerdict {
  EBadSectorMapUse use = EBadSectorMapUse::absent;
  // Why it was not used, in words for the log and the user; "" when used or
  // absent.
  std::string detail;
};

// "<imagePath>.badsectors".
std::string badSectorFilePath(const std::string& imagePath);

// Writes the map of the image `image` names: the ranges, given in sectors of
// `sectorSize` bytes from the image's start. Creates the file anew (never
// replacing a file, never through a symbolic link; the mode the umask leaves
// of 0666, like its image) and gives it to `owner`. resOK, resAlreadyExists
// when anything has the name, or the mapped system error (a file that could
// not be given or written whole is removed: no scan takes half a map).
[[nodiscard]] ErrorCodes::EResult writeBadSectorFile(const std::string& path,
                                                     const std::vector<BadSectorMap::Range>& ranges,
                                                     std::uint32_t sectorSize, const ImageIdentity& image,
                                                     const Files::FileOwner& owner = {});

// The map's text as writeBadSectorFile writes it.
std::string badSectorFileText(const std::vector<BadSectorMap::Range>& ranges, std::uint32_t sectorSize,
                              const ImageIdentity& image);

// Reads a map's text for `image`: used, with its ranges as image byte ranges
// (first byte, byte count; ascending as listed), or why not, with no ranges.
// Never reads outside `text`; any bytes are safe.
[[nodiscard]] BadSectorMapVerdict parseBadSectorFile(std::string_view text, const ImageIdentity& image,
                                                     std::vector<BadSectorMap::Range>& byteRanges);

// Adds the ranges of the map at `path`, when it names the image at
// `imagePath`, to the map of a device that reads the image's bytes from
// `imageOffset` on in blocks of `blockSize`: a block that holds any listed
// byte is bad; ranges outside the device are left out. Anything but used
// adds nothing.
[[nodiscard]] BadSectorMapVerdict readBadSectorFile(const std::string& path, const std::string& imagePath,
                                                    std::uint64_t imageOffset, std::uint32_t blockSize,
                                                    std::uint64_t blockCount, BadSectorMap& map);

}  // namespace Utils

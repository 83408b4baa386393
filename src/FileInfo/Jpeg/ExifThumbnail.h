#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace FileInf {

// Where a picture's embedded Exif thumbnail (a small JPEG stream) lies,
// counted in bytes from the file's start.
struct ExifThumbnailPlace {
  std::uint64_t offset = 0;
  std::uint32_t length = 0;
};

// The thumbnail a camera puts in a JPEG's APP1 Exif segment, or in the second
// image directory of a TIFF-based camera raw (tags 0x0201 and 0x0202), when
// it lies wholly inside `head` (the file's first bytes), starts as a JPEG
// does and is at most maxLength bytes; nullopt for anything else, damaged or
// cut short. Walks at most a bounded number of segments and two directories,
// every step forward; never reads outside `head`.
[[nodiscard]] std::optional<ExifThumbnailPlace> findExifThumbnail(std::span<const std::uint8_t> head,
                                                                  std::uint32_t maxLength = 64 * 1024);

}  // namespace FileInf

#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Image::RawPicture {

enum class ERawResult {
  Decoded,
  NotARaw,   // no camera raw that LibRaw knows
  TooLarge,  // its half-size picture would pass the converter's byte cap
  Damaged,   // known, but its data cannot be decoded
};

// "decoded", "not a raw", "too large", "damaged".
const char* rawResultText(ERawResult result);

// A decoded picture: RGB, 3 bytes a pixel, top row first, no padding.
struct RawPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;
};

// The picture of a camera raw as the raw converter's thumbnail command made it
// ("dcraw_emu -h -o 2": half size, Adobe RGB, 8 bits, turned as the camera
// held it), decoded by LibRaw from the bytes in memory: it never opens a file.
// A grey picture comes as RGB of three equal values. Below maxPictureBytes
// (RGB bytes) or TooLarge, checked before any pixel is decoded.
[[nodiscard]] ERawResult decodeRaw(std::span<const std::uint8_t> bytes, std::uint64_t maxPictureBytes,
                                   RawPicture& picture);

}  // namespace Image::RawPicture

#pragma once

#include <cstdint>
#include <memory>

namespace Image {

// A decoded picture that owns its pixels: rows one after the other without
// padding, row 0 the bottom row, pixels blue, green, red (and a fourth byte at
// 32 bpp). Sizes are 64-bit, so no product of width, height and depth wraps.
class ImageData {
public:
  // Above this many pixels per side a picture is not held.
  static constexpr std::uint32_t maxSide = 100000;

  ImageData() = default;
  ImageData(const ImageData&) = delete;
  ImageData& operator=(const ImageData&) = delete;

  // A side above maxSide or a depth other than 24 or 32 gives an empty 0 x 0
  // picture at 32 bpp. The buffer is replaced only when the byte size changes
  // or it lacks the room asked for, and its content is then undefined. False (picture left empty) when memory
  // for it cannot be had; never throws.
  // roomForBpp 32 makes the buffer large enough for the picture at 32 bpp,
  // so that a later convert(32) widens the pixels in place instead of
  // holding a second copy of a camera's full-size preview.
  [[nodiscard]] bool create(std::uint32_t width, std::uint32_t height, std::uint32_t bpp,
                            std::uint32_t roomForBpp = 0);
  void clear() { (void)create(0, 0, 24); }  // an empty picture needs no memory: never refused

  std::uint32_t width() const { return FWidth; }
  std::uint32_t height() const { return FHeight; }
  std::uint32_t bpp() const { return FBpp; }
  std::uint8_t* buffer() { return FBuffer.get(); }
  const std::uint8_t* buffer() const { return FBuffer.get(); }
  std::uint64_t rowBytes() const { return (std::uint64_t{FWidth} * FBpp + 7) / 8; }
  std::uint64_t bytes() const { return rowBytes() * FHeight; }
  // Null when y is not below the height.
  std::uint8_t* row(std::uint32_t y);
  const std::uint8_t* row(std::uint32_t y) const;

  // 32 -> 24 drops the fourth byte, 24 -> 32 appends a 0 (in place when the
  // buffer has the room); anything else, an empty picture or the current
  // depth: nothing happens. False only when the new buffer cannot be had (the
  // picture is then left unchanged).
  [[nodiscard]] bool convert(std::uint32_t bpp);
  void swapRedBlue();
  [[nodiscard]] bool flipVertical();
  // Area average into a new buffer of the new size at the same depth. False
  // without a buffer, for a side of 0, or when memory is short.
  [[nodiscard]] bool resample(std::uint32_t newWidth, std::uint32_t newHeight);
  // Shrinks (never enlarges) to fit the box, keeping the aspect.
  [[nodiscard]] bool scaleToFit(std::uint32_t maxWidth, std::uint32_t maxHeight);

private:
  std::uint32_t FWidth = 0;
  std::uint32_t FHeight = 0;
  std::uint32_t FBpp = 0;
  std::unique_ptr<std::uint8_t[]> FBuffer;
  // Bytes FBuffer holds: bytes(), or more when created with room.
  std::uint64_t FCapacity = 0;
};

}  // namespace Image

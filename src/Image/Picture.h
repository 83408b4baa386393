#pragma once

#include <cstdint>
#include <vector>

namespace Image {

class ImageData;

// A picture ready to be shown, without any display library: rows top first,
// each pixel red, green, blue, alpha, no padding. The GUI wraps it in its own
// bitmap type. An empty (0 x 0) picture is the null picture.
class Picture {
public:
  Picture() = default;
  // Every byte 0 (transparent black). A side of 0, a side above
  // ImageData::maxSide, or memory that cannot be had gives the null picture.
  Picture(std::uint32_t width, std::uint32_t height);

  // Row y from data row (height - 1 - y); red, green and blue from the data's
  // blue-green-red pixels, alpha 255, a fourth data byte skipped. An empty or
  // inconsistent ImageData gives the null picture.
  static Picture fromImageData(const ImageData& data);
  // The same, except that a 32 bpp picture's fourth byte is its alpha (OEM
  // icons with transparency); 24 bpp gives alpha 255.
  static Picture fromImageDataWithAlpha(const ImageData& data);

  bool isNull() const { return FWidth == 0 || FHeight == 0; }
  std::uint32_t width() const { return FWidth; }
  std::uint32_t height() const { return FHeight; }
  std::uint64_t rowBytes() const { return std::uint64_t{FWidth} * 4; }
  const std::vector<std::uint8_t>& pixels() const { return FPixels; }
  // Null when y is not below the height.
  std::uint8_t* row(std::uint32_t y);
  const std::uint8_t* row(std::uint32_t y) const;

  // A zero-filled picture of the given size with this one copied in, centred
  // at offsets (width - this width) / 2 and (height - this height) / 2; what
  // falls outside is cut off. The pixels are copied as they are, alpha too.
  Picture centredOn(std::uint32_t width, std::uint32_t height) const;

  bool operator==(const Picture&) const = default;

private:
  std::uint32_t FWidth = 0;
  std::uint32_t FHeight = 0;
  std::vector<std::uint8_t> FPixels;
};

}  // namespace Image

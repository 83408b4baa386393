#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Image {

class ImageData;

// The whole factor by which a picture of width x height may shrink and still
// cover a box of boxWidth x boxHeight; 1 when it may not (or a side is 0).
std::uint32_t ppmShrinkFactor(std::uint32_t width, std::uint32_t height, std::uint32_t boxWidth,
                              std::uint32_t boxHeight);

// Binary PPM pixels (three bytes a pixel, red first, top row first) as they
// come from the converter's pipe, averaged block by block (factor x factor
// pixels, fewer at the right and bottom edges) into a picture of
// ceil(width / factor) x ceil(height / factor) at 24 bits, rows and bytes in
// PPM order, as the unshrunk pixels would lie. So a camera raw's thumbnail
// never holds the converter's full-size picture: one row of it at a time.
class PpmShrink {
 public:
  // The picture is made here; false from ok() when it cannot be had.
  PpmShrink(std::uint32_t width, std::uint32_t height, std::uint32_t factor, ImageData& picture);
  bool ok() const { return FOk; }
  // Bytes still expected.
  std::uint64_t missing() const { return FTotal - FGot; }
  // Takes the next bytes; false (and takes none) when they are more than the
  // picture has.
  [[nodiscard]] bool take(std::span<const std::uint8_t> bytes);

 private:
  void addRow();
  void emitBand();

  const std::uint32_t FWidth;
  const std::uint32_t FHeight;
  const std::uint32_t FFactor;
  ImageData& FPicture;
  bool FOk = false;
  std::uint64_t FTotal = 0;
  std::uint64_t FGot = 0;
  std::vector<std::uint8_t> FRow;
  std::size_t FRowFill = 0;
  std::uint32_t FRowsDone = 0;
  std::uint32_t FRowsInBand = 0;
  // Sums of the band's blocks, three a block.
  std::vector<std::uint64_t> FSums;
};

}  // namespace Image

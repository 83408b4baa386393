#pragma once

#include "Image/WxPicture/PictureSink.h"

#include <cstdint>

namespace Utils {
class DataView;
}

namespace Image::WxPicture {

// Our decoder for WBMP type 0 (the wireless bitmap: no wx handler reads it):
// a multi-byte type field 0, a fixed header byte 0, width and height as
// multi-byte integers (7 bits a byte, high bit set on every byte but the last,
// most significant first), then the rows top first, one bit a pixel (1 white,
// 0 black, leftmost pixel in the high bit), each row padded to whole bytes.
enum EWbmpResult {
  wbmpDecoded,
  wbmpNotWbmp,     // not type 0 with a plain header, or a side of 0
  wbmpTooLarge,    // a side above maxWbmpSide or more than maxPixels
  wbmpTruncated,   // the header or the rows end before the picture does
  wbmpStopped,     // the sink refused the picture or a row
};

// Sides an ImageData can hold; the WBMP header is refused beyond them.
constexpr std::uint32_t maxWbmpSide = 100000;

struct WbmpHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t dataOffset = 0;  // first byte of the top row
};

// Reads the header from the first of `size` bytes of `view`; `header` is
// meaningful on wbmpDecoded only. Trailing bytes after the rows are allowed (a
// found file may run on); rows shorter than the header needs are not.
[[nodiscard]] EWbmpResult readWbmpHeader(Utils::DataView& view, std::uint64_t size, WbmpHeader& header);

// Delivers the picture to the sink as every other decoder of the adapter does
// (top row first, three bytes a pixel). Never reads past `size`.
[[nodiscard]] EWbmpResult decodeWbmp(Utils::DataView& view, std::uint64_t size, PictureSink& sink);

}  // namespace Image::WxPicture

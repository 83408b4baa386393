#pragma once

// What the decoders of this folder deliver to and the limits they share: its
// own header, so the WBMP decoder and the JPEG scan count need not include
// the loader that includes them.

#include <cstdint>

namespace Image::WxPicture {

// Receives a decoded picture row by row, top row first, three bytes red, green,
// blue per pixel. Any call may answer false to stop the delivery.
class PictureSink {
public:
  virtual ~PictureSink() = default;
  [[nodiscard]] virtual bool begin(std::uint32_t width, std::uint32_t height) = 0;
  [[nodiscard]] virtual bool row(std::uint32_t y, const std::uint8_t* rgb) = 0;
  // Transparency, for a sink that keeps it (icons drawn over a background).
  // A picture with an alpha channel or a mask colour (a GIF's transparent
  // index, a PNG whose pixels are all fully opaque or fully transparent) is
  // offered once after begin: a sink that answers true gets alphaRow(y), one
  // byte per pixel with 0 transparent, right after each row(y). Opaque
  // pictures and sinks that keep the default see neither call.
  virtual bool wantsAlpha() { return false; }
  [[nodiscard]] virtual bool alphaRow(std::uint32_t, const std::uint8_t*) { return true; }
};

// The box a picture will be shown in; a side of 0 asks for the full size.
// With a box, a picture may come smaller than its full size, by halves, but
// never so small that fitting it into the box would enlarge it: a JPEG is
// decoded at 1/2, 1/4 or 1/8 of its size (libjpeg's own scaling, so its
// full-size pixels are never held), other formats are halved after decoding.
struct FitBox {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The most pixels a picture may have before the library is let near it. The
// width and height are read from the file's own header first (our parsers),
// so a header that claims a giant picture costs no memory.
constexpr std::uint64_t maxPixels = std::uint64_t{64} * 1024 * 1024;

}  // namespace Image::WxPicture

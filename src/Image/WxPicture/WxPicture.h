#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Image::WxPicture {

// Receives a decoded picture row by row, top row first, three bytes red, green,
// blue per pixel. Any call may answer false to stop the delivery.
class PictureSink {
public:
  virtual ~PictureSink() = default;
  virtual bool begin(std::uint32_t width, std::uint32_t height) = 0;
  virtual bool row(std::uint32_t y, const std::uint8_t* rgb) = 0;
  // Transparency, for a sink that keeps it (icons drawn over a background).
  // A picture with an alpha channel or a mask colour (a GIF's transparent
  // index, a PNG whose pixels are all fully opaque or fully transparent) is
  // offered once after begin: a sink that answers true gets alphaRow(y), one
  // byte per pixel with 0 transparent, right after each row(y). Opaque
  // pictures and sinks that keep the default see neither call.
  virtual bool wantsAlpha() { return false; }
  virtual bool alphaRow(std::uint32_t, const std::uint8_t*) { return true; }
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

// Decodes a file by name (UTF-8), the format taken from its content: the wx
// handlers (BMP, PNG, JPEG, GIF, TIFF) for what identification recognises,
// then our WBMP decoder (Wbmp.h) for what it does not. False when the header
// gives no size or one above maxPixels, when a JPEG has more scans than its
// size allows (JpegScans.h), when the library cannot decode it (WMF and EMF
// among them), or when the sink stopped. Any thread; the library's own log
// messages are dropped.
[[nodiscard]] bool loadFile(const std::string& fileName, PictureSink& sink, FitBox fit = {});
// Decodes a JPEG stream held in memory (the raw converter's thumbnails).
[[nodiscard]] bool loadJpeg(const void* data, std::size_t size, PictureSink& sink, FitBox fit = {});
// Decodes a picture held in memory, the format taken from its content as in
// loadFile (pictures that ship inside the OEM configuration).
[[nodiscard]] bool loadMemory(const void* data, std::size_t size, PictureSink& sink);

}  // namespace Image::WxPicture

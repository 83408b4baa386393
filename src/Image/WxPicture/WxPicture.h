#pragma once

#include "Image/WxPicture/PictureSink.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Image::WxPicture {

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
// loadFile (pictures that ship inside the OEM configuration, found files read
// from their stream).
[[nodiscard]] bool loadMemory(const void* data, std::size_t size, PictureSink& sink, FitBox fit = {});

}  // namespace Image::WxPicture

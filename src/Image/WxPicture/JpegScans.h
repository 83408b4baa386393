#pragma once

#include "Image/WxPicture/PictureSink.h"

#include <cstdint>

namespace Utils {
class DataView;
}

namespace Image::WxPicture {

// libjpeg runs every scan over the coefficients of the whole picture, so a
// small hostile progressive file that repeats a cheap scan costs CPU in
// proportion to scans times pixels while its memory stays bounded: 496 scans
// of 8000 x 8000 took 43 s. Encoders write few scans (libjpeg's progressive
// script: 10 for colour, 6 for grey, 18 for CMYK), so a JPEG may have at most
// maxJpegScans scans, and at most as many as make maxJpegScanPixels together:
// 32 passes over the largest picture we decode, 500 scans up to 4.29 megapixels.
constexpr std::uint32_t maxJpegScans = 500;
constexpr std::uint64_t maxJpegScanPixels = 32 * maxPixels;

// The scans allowed to a picture of `pixels` pixels (0: unknown size).
std::uint32_t jpegScanLimit(std::uint64_t pixels);

struct JpegScanCount {
  std::uint32_t scans = 0;     // counted; once above the limit the walk stops
  std::uint64_t pixels = 0;    // width x height of the first frame header; 0 before one
  bool withinLimit = true;     // false: more scans than jpegScanLimit(pixels)
};

// Counts the scans (SOS markers) that libjpeg reads before the picture's end
// marker in the first `size` bytes of `view`. Nothing counted when the bytes do
// not start with a JPEG's SOI marker. Segments are passed over by their length
// as libjpeg passes them; anything between segments that is not a marker
// (entropy-coded data, stuffed and fill bytes) is skipped as libjpeg skips it,
// and restart markers count nothing. A marker libjpeg does not pass over by
// length is read as a bare marker, so the count can come out above libjpeg's,
// never below it. Never reads past `size`.
JpegScanCount countJpegScans(Utils::DataView& view, std::uint64_t size);

}  // namespace Image::WxPicture

#include "Image/WxPicture/Wbmp.h"

#include "BlockIO/DataAccessError.h"
#include "BlockIO/DataView.h"

#include <vector>

namespace Image::WxPicture {

namespace {

enum class EField { read, ended, tooLong };

// A multi-byte integer of at most four bytes (28 bits: more than any side we
// accept); a fifth byte would be needed: tooLong.
EField readMultiByte(Utils::DataView& view, std::uint64_t size, std::uint64_t& pos, std::uint32_t& value) {
  value = 0;
  for (int i = 0; i < 4; ++i) {
    if (pos >= size) return EField::ended;
    const std::uint8_t byte = view.at<std::uint8_t>(pos++);
    value = (value << 7) | (byte & 0x7Fu);
    if ((byte & 0x80u) == 0) return EField::read;
  }
  return EField::tooLong;
}

}  // namespace

EWbmpResult readWbmpHeader(Utils::DataView& view, std::uint64_t size, WbmpHeader& header) {
  try {
    std::uint64_t pos = 0;
    std::uint32_t type = 0;
    EField field = readMultiByte(view, size, pos, type);
    if (field == EField::ended) return wbmpTruncated;
    if (field == EField::tooLong || type != 0) return wbmpNotWbmp;
    if (pos >= size) return wbmpTruncated;
    // Type 0 has no extension headers: any bit of the fixed header is foreign.
    if (view.at<std::uint8_t>(pos++) != 0) return wbmpNotWbmp;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    for (std::uint32_t* side : {&width, &height}) {
      field = readMultiByte(view, size, pos, *side);
      if (field == EField::ended) return wbmpTruncated;
      if (field == EField::tooLong) return wbmpTooLarge;
    }
    if (width == 0 || height == 0) return wbmpNotWbmp;
    if (width > maxWbmpSide || height > maxWbmpSide || std::uint64_t{width} * height > maxPixels)
      return wbmpTooLarge;
    const std::uint64_t rowBytes = (std::uint64_t{width} + 7) / 8;
    if (rowBytes * height > size - pos) return wbmpTruncated;
    header.width = width;
    header.height = height;
    header.dataOffset = pos;
    return wbmpDecoded;
  } catch (const Utils::DataAccessError&) {
    return wbmpTruncated;  // the view holds fewer bytes than `size` claims
  }
}

EWbmpResult decodeWbmp(Utils::DataView& view, std::uint64_t size, PictureSink& sink) {
  WbmpHeader header;
  const EWbmpResult result = readWbmpHeader(view, size, header);
  if (result != wbmpDecoded) return result;
  if (!sink.begin(header.width, header.height)) return wbmpStopped;
  const auto rowBytes = static_cast<std::uint32_t>((std::uint64_t{header.width} + 7) / 8);
  std::vector<std::uint8_t> rgb(std::size_t{header.width} * 3);
  try {
    for (std::uint32_t y = 0; y < header.height; ++y) {
      const std::uint8_t* bits = view.atp<std::uint8_t>(header.dataOffset + std::uint64_t{y} * rowBytes, rowBytes);
      for (std::uint32_t x = 0; x < header.width; ++x) {
        const std::uint8_t value = (bits[x >> 3] & (0x80u >> (x & 7))) ? 0xFF : 0x00;
        rgb[std::size_t{x} * 3] = rgb[std::size_t{x} * 3 + 1] = rgb[std::size_t{x} * 3 + 2] = value;
      }
      if (!sink.row(y, rgb.data())) return wbmpStopped;
    }
  } catch (const Utils::DataAccessError&) {
    return wbmpTruncated;
  }
  return wbmpDecoded;
}

}  // namespace Image::WxPicture

#pragma once

// Builds JPEG byte streams for tests: marker segments with big-endian lengths,
// a frame and scan that the marker walk accepts, and edits of real pictures
// (a segment inserted behind the header segments, a comment that pads the
// file to a multiple of a cluster size).

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace TestKit {

class JpegBytes {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // FF code.
  JpegBytes& marker(std::uint8_t code) { return raw({0xFF, code}); }
  JpegBytes& soi() { return marker(0xD8); }
  JpegBytes& eoi() { return marker(0xD9); }
  // FF code, the length (payload + 2, big-endian) and the payload.
  JpegBytes& segment(std::uint8_t code, const Bytes& payload) { return raw(segmentBytes(code, payload)); }
  JpegBytes& segment(std::uint8_t code, const std::string& payload) {
    return segment(code, Bytes(payload.begin(), payload.end()));
  }
  // APP0 "JFIF\0", version 1.1, no thumbnail.
  JpegBytes& jfif() { return segment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14)); }
  // APP1 "Exif\0\0" holding a TIFF structure.
  JpegBytes& exif(const Bytes& tiff) {
    Bytes payload{'E', 'x', 'i', 'f', 0, 0};
    payload.insert(payload.end(), tiff.begin(), tiff.end());
    return segment(0xE1, payload);
  }
  // APP2 "MPF\0" with an empty little-endian TIFF header (the identifier is
  // what marks a multi-picture file).
  JpegBytes& mpf() { return segment(0xE2, std::string("MPF\0II*\0\x08\0\0\0", 12)); }
  // A quantization table, an 8×8 grey baseline frame and a Huffman table.
  JpegBytes& frame() {
    segment(0xDB, Bytes(65, 1));
    segment(0xC0, Bytes{8, 0, 8, 0, 8, 1, 1, 0x11, 0});
    return segment(0xC4, Bytes(29, 0));
  }
  // SOS and `length` bytes of entropy-coded data (random; every FF stuffed).
  JpegBytes& scan(std::size_t length, std::uint32_t seed = 7) {
    segment(0xDA, Bytes{1, 1, 0, 0, 0x3F, 0});
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < length; ++i) {
      const auto b = static_cast<std::uint8_t>(random());
      FBytes.push_back(b);
      if (b == 0xFF) FBytes.push_back(0x00);
    }
    return *this;
  }
  JpegBytes& raw(const Bytes& bytes) {
    FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // A frame, a scan of `length` bytes and EOI behind what was built so far.
  JpegBytes& picture(std::size_t length) { return frame().scan(length).eoi(); }

  const Bytes& bytes() const { return FBytes; }
  std::size_t size() const { return FBytes.size(); }

  static Bytes segmentBytes(std::uint8_t code, const Bytes& payload) {
    const std::size_t length = payload.size() + 2;
    if (length > 0xFFFF) throw std::length_error("JPEG segment payload of " + std::to_string(payload.size()) + " bytes");
    Bytes out{0xFF, code, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
  }

  // The offset just past the application segments that follow SOI. Throws
  // std::invalid_argument for bytes without SOI or whose segments run past
  // their end (a missing or cut sample), so that the test stops there.
  static std::size_t endOfApplicationSegments(const Bytes& jpeg) {
    if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
      throw std::invalid_argument("no JPEG start in " + std::to_string(jpeg.size()) + " bytes");
    std::size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF && jpeg[pos + 1] >= 0xE0 && jpeg[pos + 1] <= 0xEF)
      pos += 2 + (std::size_t{jpeg[pos + 2]} << 8 | jpeg[pos + 3]);
    if (pos > jpeg.size())
      throw std::invalid_argument("JPEG segments end at " + std::to_string(pos) + ", behind the " +
                                  std::to_string(jpeg.size()) + " bytes");
    return pos;
  }
  // The picture with `segment` inserted at `offset`; throws std::out_of_range
  // for an offset behind the picture's end.
  static Bytes insert(const Bytes& jpeg, std::size_t offset, const Bytes& segment) {
    if (offset > jpeg.size())
      throw std::out_of_range("insert at " + std::to_string(offset) + " into " + std::to_string(jpeg.size()) +
                              " bytes");
    Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(offset));
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(offset), jpeg.end());
    return out;
  }
  // The picture grown by a comment segment behind its application segments
  // to the next multiple of `multiple` bytes (at least 4 more).
  static Bytes paddedTo(const Bytes& jpeg, std::size_t multiple) {
    std::size_t total = jpeg.size() + 4;
    total = (total + multiple - 1) / multiple * multiple;
    return insert(jpeg, endOfApplicationSegments(jpeg), segmentBytes(0xFE, Bytes(total - jpeg.size() - 4, ' ')));
  }

 private:
  Bytes FBytes;
};

}  // namespace TestKit

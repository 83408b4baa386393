#include "FileInfo/Jpeg/ExifThumbnail.h"

#include <cstring>

namespace FileInf {

namespace {

constexpr int maxSegments = 64;
constexpr std::uint16_t tagThumbnailOffset = 0x0201;
constexpr std::uint16_t tagThumbnailLength = 0x0202;
constexpr std::uint16_t typeShort = 3;
constexpr std::uint16_t typeLong = 4;

class TiffBytes {
 public:
  TiffBytes(std::span<const std::uint8_t> bytes, bool bigEndian) : FBytes(bytes), FBig(bigEndian) {}
  bool has(std::uint64_t at, std::uint64_t count) const { return at <= FBytes.size() && count <= FBytes.size() - at; }
  std::uint32_t get(std::uint64_t at, int width) const {
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i) {
      const std::uint8_t b = FBytes[at + (FBig ? i : width - 1 - i)];
      value = (value << 8) | b;
    }
    return value;
  }
  std::size_t size() const { return FBytes.size(); }
  const std::uint8_t* at(std::uint64_t offset) const { return FBytes.data() + offset; }

 private:
  std::span<const std::uint8_t> FBytes;
  bool FBig;
};

// Offset and length of the thumbnail counted from the TIFF header's start.
std::optional<ExifThumbnailPlace> tiffThumbnail(std::span<const std::uint8_t> tiff, std::uint32_t maxLength) {
  if (tiff.size() < 8) return std::nullopt;
  bool big = false;
  if (std::memcmp(tiff.data(), "II*\0", 4) == 0) big = false;
  else if (std::memcmp(tiff.data(), "MM\0*", 4) == 0) big = true;
  else return std::nullopt;
  const TiffBytes bytes(tiff, big);
  std::uint64_t ifd = bytes.get(4, 4);
  std::uint64_t previous = 0;
  // IFD0 and IFD1: the thumbnail is in one of them or nowhere we look.
  for (int directory = 0; directory < 2; ++directory) {
    if (ifd < 8 || ifd == previous || !bytes.has(ifd, 2)) return std::nullopt;
    const std::uint32_t count = bytes.get(ifd, 2);
    if (!bytes.has(ifd + 2, std::uint64_t{count} * 12 + 4)) return std::nullopt;
    std::optional<std::uint32_t> offset;
    std::optional<std::uint32_t> length;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint64_t entry = ifd + 2 + std::uint64_t{i} * 12;
      const std::uint32_t tag = bytes.get(entry, 2);
      const std::uint32_t type = bytes.get(entry + 2, 2);
      if (tag != tagThumbnailOffset && tag != tagThumbnailLength) continue;
      if (bytes.get(entry + 4, 4) != 1 || (type != typeShort && type != typeLong)) continue;
      const std::uint32_t value = type == typeShort ? bytes.get(entry + 8, 2) : bytes.get(entry + 8, 4);
      (tag == tagThumbnailOffset ? offset : length) = value;
    }
    if (offset && length) {
      if (*length < 4 || *length > maxLength || !bytes.has(*offset, *length)) return std::nullopt;
      const std::uint8_t* start = bytes.at(*offset);
      if (start[0] != 0xFF || start[1] != 0xD8) return std::nullopt;
      return ExifThumbnailPlace{*offset, *length};
    }
    previous = ifd;
    ifd = bytes.get(ifd + 2 + std::uint64_t{count} * 12, 4);
  }
  return std::nullopt;
}

}  // namespace

std::optional<ExifThumbnailPlace> findExifThumbnail(std::span<const std::uint8_t> head, std::uint32_t maxLength) {
  if (head.size() >= 8 && (head[0] == 'I' || head[0] == 'M')) return tiffThumbnail(head, maxLength);
  if (head.size() < 4 || head[0] != 0xFF || head[1] != 0xD8) return std::nullopt;
  std::uint64_t pos = 2;
  for (int segment = 0; segment < maxSegments; ++segment) {
    if (head.size() < 4 || pos > head.size() - 4 || head[pos] != 0xFF) return std::nullopt;
    const std::uint8_t marker = head[pos + 1];
    // Fill bytes and markers without a length.
    if (marker == 0xFF) {
      pos += 1;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      pos += 2;
      continue;
    }
    // The scan or the end: the Exif segment comes before them.
    if (marker == 0xDA || marker == 0xD9) return std::nullopt;
    const std::uint32_t length = (std::uint32_t{head[pos + 2]} << 8) | head[pos + 3];
    if (length < 2 || length - 2 > head.size() - (pos + 4)) return std::nullopt;
    const std::uint64_t data = pos + 4;
    const std::uint32_t dataLength = length - 2;
    if (marker == 0xE1 && dataLength > 6 && std::memcmp(&head[data], "Exif\0\0", 6) == 0) {
      const auto inTiff = tiffThumbnail(head.subspan(data + 6, dataLength - 6), maxLength);
      if (!inTiff) return std::nullopt;
      return ExifThumbnailPlace{data + 6 + inTiff->offset, inTiff->length};
    }
    pos = data + dataLength;
  }
  return std::nullopt;
}

}  // namespace FileInf

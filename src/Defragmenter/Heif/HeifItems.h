#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ContentRecognition::Heif {

// How an item's data is coded, as far as its check goes.
enum class EHeifCodec { None, Hevc, Av1, Exif };

// One run of an item's data: a file offset (base offset included) and a length.
struct HeifExtent {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct HeifItem {
  std::uint32_t id = 0;
  std::uint32_t type = 0;  // the infe item type, big-endian four characters; 0 unknown
  EHeifCodec codec = EHeifCodec::None;
  unsigned lengthSize = 4;  // HEVC: bytes of a NAL unit's length (hvcC)
  // 0: the extents are file offsets; 1: inside the meta atom's idat.
  unsigned constructionMethod = 0;
  std::vector<HeifExtent> extents;
};

// What reading a meta atom gave. Anything but Ok leaves the picture to the
// plain scan.
enum class EHeifMeta {
  Ok,
  Truncated,    // a box runs past the bytes given
  Malformed,    // impossible sizes, field widths or counts
  Unsupported,  // items in other files or built from other items (method 2)
  NoItems,      // no item with data in the file
};

struct HeifMeta {
  EHeifMeta result = EHeifMeta::Malformed;
  std::uint32_t primary = 0;  // pitm; 0 when absent
  std::vector<HeifItem> items;
  // iref "dimg": a derived image (a grid) and the tiles it is made of.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> tiles;
  // The end of the last run of file data the items name.
  std::uint64_t dataEnd = 0;
};

// Limits that keep a hostile meta atom cheap: a phone's grid has a few
// hundred items, each with a few runs.
inline constexpr std::uint32_t kMaxHeifItems = 4096;
inline constexpr std::uint32_t kMaxHeifExtents = 65536;
inline constexpr std::uint32_t kMaxHeifProperties = 4096;

// Reads the meta atom (its header included) of a HEIF file: iinf, iloc
// (versions 0-2, field widths 0, 4 and 8), pitm, iref dimg, and ipco/ipma
// for each item's hvcC (its NAL length size) or av1C. Every count and size
// is checked against the bytes; nothing is read outside `meta`.
HeifMeta parseHeifMeta(std::span<const std::uint8_t> meta);

}  // namespace ContentRecognition::Heif

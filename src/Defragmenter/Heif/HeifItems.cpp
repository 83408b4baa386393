#include "Defragmenter/Heif/HeifItems.h"

#include <algorithm>
#include <map>
#include <optional>

namespace ContentRecognition::Heif {

namespace {

constexpr std::uint32_t fourCc(const char (&text)[5]) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3]));
}

// A bounded big-endian reader: a read past the end sets the failure and
// answers 0, so a parse checks once at the end of each step.
class MetaReader {
 public:
  explicit MetaReader(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}

  std::uint64_t read(unsigned width) {
    if (width > 8 || FBytes.size() - FAt < width) {
      FFailed = true;
      FAt = FBytes.size();
      return 0;
    }
    std::uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) value = value << 8 | FBytes[FAt + i];
    FAt += width;
    return value;
  }
  void skip(std::size_t count) {
    if (FBytes.size() - FAt < count) {
      FFailed = true;
      FAt = FBytes.size();
      return;
    }
    FAt += count;
  }
  std::size_t left() const { return FBytes.size() - FAt; }
  bool failed() const { return FFailed; }

 private:
  std::span<const std::uint8_t> FBytes;
  std::size_t FAt = 0;
  bool FFailed = false;
};

struct Box {
  std::uint32_t type = 0;
  std::span<const std::uint8_t> body;  // after the header
};

// The boxes that lie back to back in `bytes`; nothing when one does not fit.
std::optional<std::vector<Box>> childBoxes(std::span<const std::uint8_t> bytes) {
  std::vector<Box> boxes;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 8 || boxes.size() >= kMaxHeifProperties + 16) return std::nullopt;
    MetaReader header(bytes.subspan(at));
    std::uint64_t size = header.read(4);
    const auto type = static_cast<std::uint32_t>(header.read(4));
    std::size_t headerSize = 8;
    if (size == 1) {
      size = header.read(8);
      headerSize = 16;
    } else if (size == 0) {
      size = bytes.size() - at;
    }
    if (header.failed() || size < headerSize || size > bytes.size() - at) return std::nullopt;
    boxes.push_back(Box{type, bytes.subspan(at + headerSize, static_cast<std::size_t>(size) - headerSize)});
    at += static_cast<std::size_t>(size);
  }
  return boxes;
}

bool validWidth(unsigned width) { return width == 0 || width == 4 || width == 8; }

EHeifMeta readLocations(std::span<const std::uint8_t> body, HeifMeta& meta) {
  MetaReader r(body);
  const auto version = static_cast<unsigned>(r.read(1));
  r.skip(3);
  const auto sizes = static_cast<unsigned>(r.read(1));
  const auto more = static_cast<unsigned>(r.read(1));
  if (r.failed()) return EHeifMeta::Truncated;
  if (version > 2) return EHeifMeta::Unsupported;
  const unsigned offsetSize = sizes >> 4;
  const unsigned lengthSize = sizes & 15u;
  const unsigned baseSize = more >> 4;
  const unsigned indexSize = version == 0 ? 0 : more & 15u;
  if (!validWidth(offsetSize) || !validWidth(lengthSize) || !validWidth(baseSize) || !validWidth(indexSize))
    return EHeifMeta::Malformed;
  const std::uint64_t count = r.read(version < 2 ? 2 : 4);
  if (r.failed()) return EHeifMeta::Truncated;
  if (count > kMaxHeifItems) return EHeifMeta::Malformed;
  std::uint64_t extentTotal = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    HeifItem item;
    item.id = static_cast<std::uint32_t>(r.read(version < 2 ? 2 : 4));
    if (version != 0) item.constructionMethod = static_cast<unsigned>(r.read(2) & 15u);
    const std::uint64_t reference = r.read(2);
    const std::uint64_t base = r.read(baseSize);
    const std::uint64_t extents = r.read(2);
    if (r.failed()) return EHeifMeta::Truncated;
    // Data in another file, or built from other items' data, cannot be placed.
    if (reference != 0 || item.constructionMethod > 1) return EHeifMeta::Unsupported;
    extentTotal += extents;
    if (extentTotal > kMaxHeifExtents) return EHeifMeta::Malformed;
    // Each extent takes at least its fields' bytes: a count the box cannot hold fails here.
    if (extents * (indexSize + offsetSize + lengthSize) > r.left()) return EHeifMeta::Truncated;
    for (std::uint64_t e = 0; e < extents; ++e) {
      r.skip(indexSize);
      const std::uint64_t offset = r.read(offsetSize);
      const std::uint64_t length = r.read(lengthSize);
      if (r.failed()) return EHeifMeta::Truncated;
      // A length of 0 means "to the end of the file", which a carved file
      // does not know.
      if (length == 0) return EHeifMeta::Unsupported;
      if (offset > ~std::uint64_t{0} - base || base + offset > ~std::uint64_t{0} - length) return EHeifMeta::Malformed;
      item.extents.push_back(HeifExtent{base + offset, length});
      if (item.constructionMethod == 0) meta.dataEnd = std::max(meta.dataEnd, base + offset + length);
    }
    meta.items.push_back(std::move(item));
  }
  return EHeifMeta::Ok;
}

EHeifMeta readItemInfo(std::span<const std::uint8_t> body, std::map<std::uint32_t, std::uint32_t>& types) {
  MetaReader r(body);
  const auto version = static_cast<unsigned>(r.read(1));
  r.skip(3);
  r.read(version == 0 ? 2 : 4);  // the entry count: the boxes themselves are walked
  if (r.failed()) return EHeifMeta::Truncated;
  const auto entries = childBoxes(body.subspan(body.size() - r.left()));
  if (!entries) return EHeifMeta::Malformed;
  for (const Box& box : *entries) {
    if (box.type != fourCc("infe")) continue;
    MetaReader e(box.body);
    const auto infeVersion = static_cast<unsigned>(e.read(1));
    e.skip(3);
    if (infeVersion < 2) continue;  // no item type
    const auto id = static_cast<std::uint32_t>(e.read(infeVersion == 2 ? 2 : 4));
    e.read(2);
    const auto type = static_cast<std::uint32_t>(e.read(4));
    if (e.failed()) return EHeifMeta::Truncated;
    types[id] = type;
  }
  return EHeifMeta::Ok;
}

struct Property {
  EHeifCodec codec = EHeifCodec::None;
  unsigned lengthSize = 4;
  bool valid = true;
};

EHeifMeta readProperties(std::span<const std::uint8_t> body, std::map<std::uint32_t, Property>& byItem) {
  const auto children = childBoxes(body);
  if (!children) return EHeifMeta::Malformed;
  std::vector<Property> properties;
  std::vector<std::span<const std::uint8_t>> associations;
  for (const Box& box : *children) {
    if (box.type == fourCc("ipma")) associations.push_back(box.body);
    if (box.type != fourCc("ipco")) continue;
    const auto listed = childBoxes(box.body);
    if (!listed || listed->size() > kMaxHeifProperties) return EHeifMeta::Malformed;
    for (const Box& p : *listed) {
      Property property;
      if (p.type == fourCc("hvcC")) {
        property.codec = EHeifCodec::Hevc;
        // lengthSizeMinusOne: the low two bits of the 22nd byte; 3 bytes is not a size.
        property.valid = p.body.size() > 21 && (p.body[21] & 3u) != 2;
        if (property.valid) property.lengthSize = (p.body[21] & 3u) + 1u;
      } else if (p.type == fourCc("av1C")) {
        property.codec = EHeifCodec::Av1;
      }
      properties.push_back(property);
    }
  }
  for (const std::span<const std::uint8_t> ipma : associations) {
    MetaReader r(ipma);
    const auto version = static_cast<unsigned>(r.read(1));
    r.skip(2);
    const auto flags = static_cast<unsigned>(r.read(1));
    const std::uint64_t count = r.read(4);
    if (r.failed()) return EHeifMeta::Truncated;
    if (count > kMaxHeifItems) return EHeifMeta::Malformed;
    for (std::uint64_t i = 0; i < count; ++i) {
      const auto id = static_cast<std::uint32_t>(r.read(version < 1 ? 2 : 4));
      const std::uint64_t n = r.read(1);
      for (std::uint64_t a = 0; a < n; ++a) {
        const std::uint64_t index = (flags & 1u) != 0 ? r.read(2) & 0x7fffu : r.read(1) & 0x7fu;
        if (r.failed()) return EHeifMeta::Truncated;
        // Index 0 is "no property"; one past the list is damage, and ignored.
        if (index == 0 || index > properties.size()) continue;
        const Property& p = properties[index - 1];
        if (p.codec == EHeifCodec::None) continue;
        if (!p.valid) return EHeifMeta::Malformed;
        byItem[id] = p;
      }
      if (r.failed()) return EHeifMeta::Truncated;
    }
  }
  return EHeifMeta::Ok;
}

EHeifMeta readReferences(std::span<const std::uint8_t> body, HeifMeta& meta) {
  MetaReader r(body);
  const auto version = static_cast<unsigned>(r.read(1));
  r.skip(3);
  if (r.failed()) return EHeifMeta::Truncated;
  const auto refs = childBoxes(body.subspan(4));
  if (!refs) return EHeifMeta::Malformed;
  const unsigned width = version == 0 ? 2 : 4;
  for (const Box& box : *refs) {
    if (box.type != fourCc("dimg")) continue;
    MetaReader e(box.body);
    const auto from = static_cast<std::uint32_t>(e.read(width));
    const std::uint64_t count = e.read(2);
    if (e.failed()) return EHeifMeta::Truncated;
    if (count * width > e.left()) return EHeifMeta::Truncated;
    if (meta.tiles.size() + count > kMaxHeifExtents) return EHeifMeta::Malformed;
    for (std::uint64_t i = 0; i < count; ++i) meta.tiles.emplace_back(from, static_cast<std::uint32_t>(e.read(width)));
  }
  return EHeifMeta::Ok;
}

}  // namespace

HeifMeta parseHeifMeta(std::span<const std::uint8_t> metaBytes) {
  HeifMeta meta;
  const auto top = childBoxes(metaBytes);
  if (!top || top->size() != 1 || top->front().type != fourCc("meta")) {
    meta.result = top ? EHeifMeta::Malformed : EHeifMeta::Truncated;
    return meta;
  }
  const std::span<const std::uint8_t> body = top->front().body;
  if (body.size() < 4) {
    meta.result = EHeifMeta::Truncated;
    return meta;
  }
  const auto children = childBoxes(body.subspan(4));
  if (!children) {
    meta.result = EHeifMeta::Malformed;
    return meta;
  }
  std::map<std::uint32_t, std::uint32_t> types;
  std::map<std::uint32_t, Property> properties;
  bool located = false;
  for (const Box& box : *children) {
    EHeifMeta step = EHeifMeta::Ok;
    if (box.type == fourCc("iloc")) {
      // A second table would name items twice.
      if (located) step = EHeifMeta::Malformed;
      else step = readLocations(box.body, meta);
      located = true;
    } else if (box.type == fourCc("iinf")) {
      step = readItemInfo(box.body, types);
    } else if (box.type == fourCc("iprp")) {
      step = readProperties(box.body, properties);
    } else if (box.type == fourCc("iref")) {
      step = readReferences(box.body, meta);
    } else if (box.type == fourCc("pitm")) {
      MetaReader r(box.body);
      const auto version = static_cast<unsigned>(r.read(1));
      r.skip(3);
      meta.primary = static_cast<std::uint32_t>(r.read(version == 0 ? 2 : 4));
      if (r.failed()) step = EHeifMeta::Truncated;
    }
    if (step != EHeifMeta::Ok) {
      meta.result = step;
      meta.items.clear();
      return meta;
    }
  }
  for (HeifItem& item : meta.items) {
    if (const auto t = types.find(item.id); t != types.end()) item.type = t->second;
    if (const auto p = properties.find(item.id); p != properties.end()) {
      item.codec = p->second.codec;
      item.lengthSize = p->second.lengthSize;
    }
    if (item.type == fourCc("Exif")) item.codec = EHeifCodec::Exif;
    // Only coded pictures are checked as such: a grid's or an overlay's
    // own data is a small table, whatever its properties say.
    if (item.type != fourCc("hvc1") && item.type != fourCc("av01") && item.codec != EHeifCodec::Exif)
      item.codec = EHeifCodec::None;
  }
  meta.result = meta.dataEnd == 0 ? EHeifMeta::NoItems : EHeifMeta::Ok;
  return meta;
}

}  // namespace ContentRecognition::Heif

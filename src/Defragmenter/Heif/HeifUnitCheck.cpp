#include "Defragmenter/Heif/HeifUnitCheck.h"

#include <algorithm>
#include <cstring>

namespace ContentRecognition::Heif {

namespace {

HeifUnit hevcUnit(unsigned lengthSize, std::span<const std::uint8_t> probe, std::uint64_t room) {
  const std::size_t need = lengthSize + 3u;
  if (lengthSize == 0 || lengthSize > 4 || probe.size() < need || room < need) return {};
  std::uint64_t length = 0;
  for (unsigned i = 0; i < lengthSize; ++i) length = length << 8 | probe[i];
  const std::uint8_t* header = probe.data() + lengthSize;
  if (length < 3 || length > room - lengthSize) return {};
  if ((header[0] & 0x80) != 0) return {};
  const unsigned type = (header[0] >> 1) & 0x3f;
  const unsigned layer = (header[0] & 1u) << 5 | header[1] >> 3;
  const unsigned temporalPlus1 = header[1] & 7u;
  if (layer != 0 || temporalPlus1 == 0) return {};
  // Slices (trailing, leading and intra random-access pictures), parameter
  // sets, delimiters, fillers and SEI; the reserved types are never written.
  const bool known = type <= 9 || (type >= 16 && type <= 21) || (type >= 32 && type <= 40);
  if (!known) return {};
  // A picture coded at once: its first slice says so.
  if ((type >= 16 && type <= 21) && temporalPlus1 != 1) return {};
  return HeifUnit{lengthSize + length, static_cast<std::uint32_t>(need)};
}

HeifUnit av1Unit(std::span<const std::uint8_t> probe, std::uint64_t room) {
  if (probe.empty() || room == 0) return {};
  const std::uint8_t header = probe[0];
  if ((header & 0x80) != 0 || (header & 1u) != 0) return {};
  const unsigned type = (header >> 3) & 15u;
  const bool known = (type >= 1 && type <= 8) || type == 15;
  if (!known) return {};
  std::size_t at = 1;
  if ((header & 4u) != 0) {
    if (probe.size() < 2 || (probe[1] & 7u) != 0) return {};  // reserved bits of the extension
    at = 2;
  }
  // Picture items' OBUs carry their sizes (libaom, libavif); one without
  // would make a header byte alone pass for a unit.
  if ((header & 2u) == 0) return {};
  std::uint64_t size = 0;
  for (unsigned i = 0;; ++i) {
    if (i == 8 || at >= probe.size()) return {};
    const std::uint8_t byte = probe[at++];
    size |= std::uint64_t{byte & 0x7fu} << (7 * i);
    if ((byte & 0x80) == 0) break;
  }
  if (size > 0xffffffffu || at > room || size > room - at) return {};
  return HeifUnit{at + size, static_cast<std::uint32_t>(at)};
}

HeifUnit exifUnit(std::span<const std::uint8_t> probe, std::uint64_t room) {
  if (probe.size() < 8 || room < 8) return {};
  const std::uint32_t offset = std::uint32_t{probe[0]} << 24 | std::uint32_t{probe[1]} << 16 |
                               std::uint32_t{probe[2]} << 8 | probe[3];
  if (offset > probe.size() - 8 || offset > room - 8) return {};
  const std::uint8_t* tiff = probe.data() + 4 + offset;
  if (std::memcmp(tiff, "II*\0", 4) != 0 && std::memcmp(tiff, "MM\0*", 4) != 0) return {};
  return HeifUnit{room, 8 + offset};
}

}  // namespace

HeifUnit checkHeifUnit(EHeifCodec codec, unsigned lengthSize, std::span<const std::uint8_t> probe,
                       std::uint64_t room) {
  probe = probe.first(std::min<std::size_t>(probe.size(), kHeifProbeBytes));
  switch (codec) {
    case EHeifCodec::Hevc:
      return hevcUnit(lengthSize, probe, room);
    case EHeifCodec::Av1:
      return av1Unit(probe, room);
    case EHeifCodec::Exif:
      return exifUnit(probe, room);
    case EHeifCodec::None:
      break;
  }
  return {};
}

}  // namespace ContentRecognition::Heif

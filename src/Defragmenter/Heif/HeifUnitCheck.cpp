#include "Defragmenter/Heif/HeifUnitCheck.h"

#include "Defragmenter/CodecUnits.h"

#include <algorithm>
#include <cstring>

namespace ContentRecognition::Heif {

namespace {

HeifUnit hevcUnit(unsigned lengthSize, std::span<const std::uint8_t> probe, std::uint64_t room) {
  const std::size_t need = lengthSize + 3u;
  if (lengthSize == 0 || lengthSize > 4 || probe.size() < need || room < need) return {};
  std::uint64_t length = 0;
  for (unsigned i = 0; i < lengthSize; ++i) length = length << 8 | probe[i];
  if (length < 3 || length > room - lengthSize) return {};
  HevcNalHeader nal;
  if (!readHevcNalHeader(probe.data() + lengthSize, nal) || nal.Layer != 0) return {};
  const unsigned type = nal.Type;
  const unsigned temporalPlus1 = nal.TemporalIdPlus1;
  // Slices (trailing, leading and intra random-access pictures), parameter
  // sets, delimiters, fillers and SEI; the reserved types are never written.
  const bool known = isHevcSliceType(type) || (type >= 32 && type <= 40);
  if (!known) return {};
  // A picture coded at once: its first slice says so.
  if ((type >= 16 && type <= 21) && temporalPlus1 != 1) return {};
  return HeifUnit{lengthSize + length, static_cast<std::uint32_t>(need)};
}

HeifUnit av1Unit(std::span<const std::uint8_t> probe, std::uint64_t room) {
  if (probe.empty() || room == 0) return {};
  Av1ObuHeader obu;
  if (!readAv1ObuHeader(probe.data(), probe.size(), room, obu)) return {};
  // Picture items' OBUs carry their sizes (libaom, libavif); one without
  // would make a header byte alone pass for a unit.
  if (!obu.Sized) return {};
  return HeifUnit{obu.HeaderLength + obu.PayloadLength, static_cast<std::uint32_t>(obu.HeaderLength)};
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

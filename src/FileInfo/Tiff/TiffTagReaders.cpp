#include "FileInfo/Tiff/TiffTagReaders.h"

#include "BlockIO/DataView.h"
#include "FileInfo/Tiff/TiffFile.h"
#include "FileInfo/Tiff/TiffIFD.h"
#include "FileInfo/Tiff/TiffTag.h"

#include <algorithm>
#include <cstring>

namespace FileInf {

std::uint32_t tiffDataTypeSize(std::uint16_t dataType, std::uint32_t sizeOfIFD) {
  switch (dataType) {
    case tdtShort:
    case tdtSShort:
      return 2;
    case tdtLong:
    case tdtSLong:
    case tdtFloat:
      return 4;
    case tdtRational:
    case tdtSRational:
    case tdtDouble:
      return 8;
    case tdtIFD:
      return sizeOfIFD;
    default:
      return 1;
  }
}

bool readTagString(const TiffTag* tag, Utils::DataView& view, std::uint32_t maxLength, std::string& out) {
  if (!tag || tiffDataTypeSize(tag->dataType(), 4) != 1) return false;
  try {
    const auto length = static_cast<std::uint32_t>(std::min<std::uint64_t>(maxLength, tag->sizeOfData()));
    if (length == 0) {
      out.clear();
      return true;
    }
    const std::uint8_t* bytes = tag->rawdata(view, 0, length);
    if (!bytes) return false;
    const auto* text = reinterpret_cast<const char*>(bytes);
    out.assign(text, std::find(text, text + length, '\0'));
    return true;
  } catch (const Utils::DataAccessError&) {
    return false;
  }
}

bool readTagRational(const TiffTag* tag, Utils::DataView& view, std::uint32_t& numerator,
                     std::uint32_t& denominator) {
  if (!tag || (tag->dataType() != tdtRational && tag->dataType() != tdtSRational)) return false;
  const std::uint8_t* bytes = tag->rawdata(view, 0, 8);
  if (!bytes) return false;
  std::uint32_t raw[2];
  std::memcpy(raw, bytes, 8);
  numerator = tag->tohost(raw[0]);
  denominator = tag->tohost(raw[1]);
  return true;
}

bool readTagUInt(const TiffTag* tag, Utils::DataView& view, std::uint32_t& out) {
  if (!tag) return false;
  switch (tag->dataType()) {
    case tdtByte:
    case tdtSByte: {
      const std::uint8_t* bytes = tag->rawdata(view, 0, 1);
      if (!bytes) return false;
      out = bytes[0];
      return true;
    }
    case tdtShort:
    case tdtSShort: {
      const std::uint8_t* bytes = tag->rawdata(view, 0, 2);
      if (!bytes) return false;
      std::uint16_t raw;
      std::memcpy(&raw, bytes, 2);
      out = tag->tohost(raw);
      return true;
    }
    case tdtLong:
    case tdtSLong: {
      const std::uint8_t* bytes = tag->rawdata(view, 0, 4);
      if (!bytes) return false;
      std::uint32_t raw;
      std::memcpy(&raw, bytes, 4);
      out = tag->tohost(raw);
      return true;
    }
    default:
      return false;
  }
}

std::uint16_t parentTagNumber(const TiffIFD& ifd) {
  if (const TiffTag* tag = ifd.parentTag()) return tag->tag();
  if (const TiffFile* file = ifd.parentFile())
    if (const TiffTag* tag = file->parentTag()) return tag->tag();
  return 0;
}

}  // namespace FileInf

#include "FileInfo/Tiff/TiffTag.h"

#include "BlockIO/DataView.h"
#include "FileInfo/Tiff/TiffIFD.h"
#include "FileInfo/Tiff/TiffTagReaders.h"

#include <cstring>

namespace FileInf {

TiffTag::TiffTag(EByteOrder order, TiffIFD* parent, std::uint32_t index, const IFDEntryStandard& entry)
    : TiffNode(ntTag, order, parent) {
  std::uint16_t raw16;
  std::uint32_t raw32;
  std::memcpy(&raw16, entry.bytes, 2);
  FTag = tohost(raw16);
  std::memcpy(&raw16, entry.bytes + 2, 2);
  FDataType = tohost(raw16);
  std::memcpy(&raw32, entry.bytes + 4, 4);
  FCount = tohost(raw32);
  std::memcpy(FValue, entry.bytes + 8, 4);
  FIndirect = sizeOfData() > 4;
  if (FIndirect) {
    std::memcpy(&raw32, FValue, 4);
    FOffset = tohost(raw32);
  } else {
    // The entry's own position; wraps like every 32-bit structure offset.
    const std::uint32_t ifdOffset = parent ? parent->offsetInFile() : 0;
    FOffset = ifdOffset + 2 + 12 * index;
  }
}

TiffTag::~TiffTag() = default;

std::uint64_t TiffTag::sizeOfData() const { return std::uint64_t{FCount} * tiffDataTypeSize(FDataType, 4); }

const std::uint8_t* TiffTag::rawdata(Utils::DataView& view, std::uint64_t position, std::uint32_t length) const {
  const std::uint64_t size = sizeOfData();
  if (!Utils::DataView::rangeFits(position, length, size))
    throw Utils::DataAccessError(realoffset() + position, length);
  if (FIndirect) return view.data(realoffset() + position, length);
  return FValue + position;
}

std::uint32_t TiffTag::value() const {
  switch (tiffDataTypeSize(FDataType, 4)) {
    case 1:
      return FValue[0];
    case 2: {
      std::uint16_t raw;
      std::memcpy(&raw, FValue, 2);
      return tohost(raw);
    }
    case 4: {
      std::uint32_t raw;
      std::memcpy(&raw, FValue, 4);
      return tohost(raw);
    }
    default:
      return 0;
  }
}

}  // namespace FileInf

#pragma once

#include "FileInfo/Tiff/IFDRecords.h"
#include "FileInfo/Tiff/TiffNode.h"

#include <cstddef>
#include <cstdint>

namespace Utils {
class DataView;
}

namespace FileInf {

// TIFF data type codes.
enum ETiffDataType : std::uint16_t {
  tdtByte = 1,
  tdtASCII = 2,
  tdtShort = 3,
  tdtLong = 4,
  tdtRational = 5,
  tdtSByte = 6,
  tdtUndefined = 7,
  tdtSShort = 8,
  tdtSLong = 9,
  tdtSRational = 10,
  tdtFloat = 11,
  tdtDouble = 12,
  tdtIFD = 13,
};

// One 12-byte IFD entry. The entry is kept whatever its fields hold (a data
// type above 13, a count of 0 or of billions): readers check dataType() before
// they interpret a value.
class TiffTag : public TiffNode {
 public:
  // `index` is the entry's position in its IFD; `entry` the 12 bytes as stored.
  TiffTag(EByteOrder order, TiffIFD* parent, std::uint32_t index, const IFDEntryStandard& entry);
  ~TiffTag() override;

  // A photo's tree makes and drops its tags by the hundred: each thread keeps
  // some blocks for the next tree rather than handing every one back.
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;

  using TiffNode::tag;  // the child accessor; tag() below is the entry's number
  std::uint16_t tag() const { return FTag; }
  std::uint16_t dataType() const { return FDataType; }
  std::uint32_t count() const { return FCount; }
  // The value does not fit the entry's four bytes; offset() then locates it.
  bool indirect() const { return FIndirect; }
  // The value's offset for an indirect value, else the entry's own position.
  std::uint32_t offset() const { return FOffset; }
  std::uint64_t realoffset() const { return FOffset + offsetAdjustment(); }
  // count × element size, in 64 bits: a huge count never wraps to a small size.
  std::uint64_t sizeOfData() const;
  // The four value bytes exactly as stored.
  const std::uint8_t* valueBytes() const { return FValue; }

  // `length` bytes of the value from `position` on. Throws DataAccessError when
  // the range leaves the value (every read of a count-0 tag does); null when
  // `view` (offset 0 = the outermost structure's origin) lacks the bytes.
  const std::uint8_t* rawdata(Utils::DataView& view, std::uint64_t position, std::uint32_t length) const;

  // The inline value by element size (1, 2 or 4 bytes) in host order; 0 for
  // any other element size.
  std::uint32_t value() const;

 private:
  std::uint16_t FTag;
  std::uint16_t FDataType;
  std::uint32_t FCount;
  bool FIndirect;
  std::uint32_t FOffset;
  std::uint8_t FValue[4];
};

}  // namespace FileInf

#include "FileInfo/Tiff/TiffTag.h"

#include "BlockIO/DataView.h"
#include "FileInfo/Tiff/TiffIFD.h"
#include "FileInfo/Tiff/TiffTagReaders.h"

#include <cstring>
#include <new>
#include <vector>

namespace FileInf {

namespace {

// Blocks of freed tags, kept for the thread's next tree. Few enough that a
// thread holds at most some tens of KiB.
struct SpareTagBlocks {
  static constexpr std::size_t keep = 512;
  ~SpareTagBlocks();
  std::vector<void*> blocks;
};

// Set once the thread's spares are gone: a tag freed after that, at the
// thread's or the process's end, goes straight back to the allocator.
thread_local bool sparesGone = false;
thread_local SpareTagBlocks spares;

SpareTagBlocks::~SpareTagBlocks() {
  sparesGone = true;
  for (void* block : blocks) ::operator delete(block);
}

}  // namespace

void* TiffTag::operator new(std::size_t size) {
  if (size == sizeof(TiffTag) && !sparesGone) {
    if (!spares.blocks.empty()) {
      void* block = spares.blocks.back();
      spares.blocks.pop_back();
      return block;
    }
    // The room is made here, where a failure may throw, never in delete.
    if (spares.blocks.capacity() == 0) spares.blocks.reserve(SpareTagBlocks::keep);
  }
  return ::operator new(size);
}

void TiffTag::operator delete(void* block, std::size_t size) noexcept {
  // Only within the room made by new: keeping a block never allocates.
  if (size == sizeof(TiffTag) && !sparesGone && spares.blocks.size() < spares.blocks.capacity()) {
    spares.blocks.push_back(block);
    return;
  }
  ::operator delete(block);
}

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

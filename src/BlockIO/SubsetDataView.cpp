#include "BlockIO/SubsetDataView.h"

#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <bit>
#include <cstring>
#include <limits>

namespace Utils {

namespace {

// Zeros assembled past the parent's end in one request. A subset reaches past
// its parent by less than a block unless its creator trusted a size read from
// the disk; this keeps such a subset from allocating gigabytes of zeros.
constexpr std::uint64_t kMaxZeroFill = 1u << 20;

}  // namespace

SubsetDataView::SubsetDataView(DataView& parent, std::uint64_t begin, std::uint64_t end)
    : FView(&parent), FOffset(begin), FEndOffset(end) {
  // No buffer until a read needs one: recognizers make views by the dozen a
  // found file, and few of them ever read past their parent's end.
  computeBlockCount();
}

void SubsetDataView::computeBlockCount() {
  const std::uint64_t unit = FView->blockSize();
  if (unit == 0 || FEndOffset <= FOffset) {
    FBlockCount = 0;
    return;
  }
  const std::uint64_t length = FEndOffset - FOffset;
  // The content scan moves its view at every block: a shift where a
  // division would cost more than the rest of the move.
  if ((unit & (unit - 1)) == 0) {
    FBlockCount = (length >> std::countr_zero(unit)) + ((length & (unit - 1)) != 0 ? 1 : 0);
    return;
  }
  FBlockCount = length / unit + (length % unit != 0 ? 1 : 0);
}

void SubsetDataView::changeBeginOffset(std::uint64_t begin) {
  FOffset = begin;
  computeBlockCount();
}

void SubsetDataView::changeParent(DataView& parent) {
  FView = &parent;
  FAssembly.clear();
  FAssemblyStart = 0;
  computeBlockCount();
}

std::uint64_t SubsetDataView::absoluteOffset(std::uint64_t offset) const {
  return FView->absoluteOffset(FOffset) + offset;
}

void SubsetDataView::rangeHint(std::uint64_t value) { FView->rangeHint(value); }

std::uint32_t SubsetDataView::blockSize() const { return FView->blockSize(); }

std::uint64_t SubsetDataView::blockCount() const { return FBlockCount; }

std::uint32_t SubsetDataView::segmentLength() const { return FView->segmentLength(); }

std::int64_t SubsetDataView::segmentBegin(std::uint64_t offset) const {
  const std::uint64_t parentOffset = Utils::satAdd(FOffset, offset);
  // Two's-complement difference: exact whenever the answer fits 63 bits.
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(FView->segmentBegin(parentOffset)) - FOffset);
}

std::int64_t SubsetDataView::find(const void* pattern, std::uint32_t length, std::uint64_t begin,
                                  std::uint64_t end) {
  const auto parentBegin = Utils::checkedAdd(FOffset, begin);
  if (!parentBegin) return -1;
  const std::int64_t found = FView->find(pattern, length, *parentBegin, Utils::satAdd(FOffset, end));
  if (found < 0) return -1;
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(found) - FOffset);
}

void SubsetDataView::log(Log::ObjectLogger& logger) const {
  DataView::log(logger);
  const std::uint64_t unit = FView->blockSize();
  Log::logField(logger, "FView", static_cast<const void*>(FView));
  Log::logField(logger, "FOffset", FOffset);
  Log::logField(logger, "FEndOffset", FEndOffset);
  Log::logField(logger, "BeginBlock", unit == 0 ? 0 : FOffset / unit);
  Log::logField(logger, "EndBlock", unit == 0 ? 0 : FEndOffset / unit);
}

const std::uint8_t* SubsetDataView::getData(std::uint64_t offset, std::uint32_t length) {
  // An offset whose parent position wraps past 2^64 names no byte of the parent.
  const auto parentOffset = Utils::checkedAdd(FOffset, offset);
  if (!parentOffset) return nullptr;
  const std::uint64_t b = *parentOffset;
  if (const std::uint8_t* p = FView->data(b, length)) return p;

  if (!rangeFits(offset, length, byteSize())) return nullptr;
  const std::uint64_t parentSize = FView->byteSize();
  // The parent refused bytes it holds: a real failure, not a tail to pad.
  if (b < parentSize && length < parentSize - b) return nullptr;

  if (b >= FAssemblyStart && rangeFits(b - FAssemblyStart, length, FAssembly.size()) && !FAssembly.empty())
    return FAssembly.data() + (b - FAssemblyStart);

  const std::uint64_t present = b < parentSize ? parentSize - b : 0;  // <= length here
  if (length - present > kMaxZeroFill) return nullptr;
  const std::uint8_t* head = nullptr;
  if (present > 0) {
    head = FView->data(b, static_cast<std::uint32_t>(present));
    if (!head) return nullptr;
  }
  FAssembly.clear();
  FAssembly.resize(length);  // zeros
  if (present > 0) std::memcpy(FAssembly.data(), head, present);
  FAssemblyStart = b;
  return FAssembly.data();
}

}  // namespace Utils

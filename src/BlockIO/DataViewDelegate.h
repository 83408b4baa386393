#pragma once

#include "BlockIO/DataView.h"

namespace Utils {

// A view that forwards every data operation to a target view (not owned; it
// must outlive the delegate). find, hasFailed and log are the base's, so a
// search on the delegate reads through the delegate.
class DataViewDelegate : public DataView {
 public:
  explicit DataViewDelegate(DataView& target) : FTarget(&target) {}

  DataView& target() const { return *FTarget; }

  std::uint64_t absoluteOffset(std::uint64_t offset) const override { return FTarget->absoluteOffset(offset); }
  void rangeHint(std::uint64_t value) override { FTarget->rangeHint(value); }
  std::uint32_t blockSize() const override { return FTarget->blockSize(); }
  std::uint64_t blockCount() const override { return FTarget->blockCount(); }
  std::uint32_t segmentLength() const override { return FTarget->segmentLength(); }
  std::int64_t segmentBegin(std::uint64_t offset) const override { return FTarget->segmentBegin(offset); }
  const std::uint8_t* getData(std::uint64_t offset, std::uint32_t length) override {
    return FTarget->data(offset, length);
  }
  std::uint64_t takeDeclinedReads() override { return FTarget->takeDeclinedReads(); }
  std::uint64_t knownZerosEnd(std::uint64_t offset, std::uint64_t limit) override {
    return FTarget->knownZerosEnd(offset, limit);
  }

 private:
  DataView* FTarget;
};

}  // namespace Utils

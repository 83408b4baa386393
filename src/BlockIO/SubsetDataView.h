#pragma once

#include "BlockIO/DataView.h"

#include <cstdint>
#include <vector>

namespace Utils {

// A view over the parent's bytes [begin, end), offset 0 at begin. It counts
// whole parent blocks, so its size may reach past `end` by less than a block;
// where that tail lies beyond the parent's end it reads as zeros, assembled in
// a small buffer. Reads the parent can serve are served even past `end`.
// The parent is not owned and must outlive the subset.
class SubsetDataView : public DataView {
 public:
  // An end below begin gives an empty view.
  SubsetDataView(DataView& parent, std::uint64_t begin, std::uint64_t end);
  SubsetDataView(const SubsetDataView& other) = default;

  std::uint64_t beginOffset() const { return FOffset; }
  std::uint64_t endOffset() const { return FEndOffset; }
  DataView& parentView() const { return *FView; }
  // Moves the start and keeps the end (the scan window slides this way).
  void changeBeginOffset(std::uint64_t begin);
  // Reads from now on through another parent that shows the same bytes (a
  // view of the same device made for another thread). Not owned; it must
  // outlive the subset.
  void changeParent(DataView& parent);

  std::uint64_t absoluteOffset(std::uint64_t offset) const override;
  void rangeHint(std::uint64_t value) override;
  std::uint32_t blockSize() const override;
  std::uint64_t blockCount() const override;
  std::uint32_t segmentLength() const override;
  std::int64_t segmentBegin(std::uint64_t offset) const override;
  // The parent's search over the shifted range; clipped only at the parent's end.
  std::int64_t find(const void* pattern, std::uint32_t length, std::uint64_t begin,
                    std::uint64_t end) override;
  void log(Log::ObjectLogger& logger) const override;
  const std::uint8_t* getData(std::uint64_t offset, std::uint32_t length) override;

 private:
  void computeBlockCount();

  DataView* FView;
  std::uint64_t FOffset;
  std::uint64_t FEndOffset;
  std::uint64_t FBlockCount = 0;
  // Tail assembly, keyed by parent offsets.
  std::vector<std::uint8_t> FAssembly;
  std::uint64_t FAssemblyStart = 0;
};

}  // namespace Utils

#pragma once

#include <cstdint>

#include "BlockIO/BlockReader.h"

namespace Utils {

// Blocks of its own size over the parent blocks [firstParentBlock,
// endParentBlock). The parent is borrowed and must outlive the subset. There is
// no bounds check of its own: a read past blockCount() reads the parent blocks
// after the range, and only the parent's own bound applies.
class SubsetBlockReader : public BlockReader {
 public:
  SubsetBlockReader(BlockReader& parent, std::uint32_t blockSize, std::uint64_t firstParentBlock,
                    std::uint64_t endParentBlock);

  std::uint64_t blockCount() const override { return FBlockCount; }
  std::uint32_t blockSize() const override { return FBlockSize; }
  std::uint32_t optimalBlockCount() const override { return FOptimalBlockCount; }
  // Whole parent blocks go straight into `buffer`; a partial parent block at
  // either end goes through a one-block temporary buffer. On failure the
  // parent's result is passed on and bytes already copied stay in `buffer`.
  ErrorCodes::EResult read(std::uint64_t firstBlock, std::uint32_t count, void* buffer) override;
  // The parent's answer for the same bytes; false where they do not cover
  // whole parent blocks.
  bool readsAsZeros(std::uint64_t firstBlock, std::uint32_t count) override;

 private:
  BlockReader& FParent;
  std::uint64_t FBlockCount;
  std::uint32_t FBlockSize;
  std::uint32_t FOptimalBlockCount;
  std::uint64_t FFirstParentBlock;
  std::uint64_t FEndParentBlock;
};

}  // namespace Utils

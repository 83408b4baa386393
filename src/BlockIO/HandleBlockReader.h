#pragma once

#include <cstdint>

#include "BlockIO/BlockReader.h"

namespace Utils {

// Blocks over an open file descriptor (a disk or volume node, a backup source).
// Owns the descriptor and closes it on destruction.
class HandleBlockReader : public BlockReader {
 public:
  HandleBlockReader(int fileDescriptor, std::uint32_t blockSize, std::uint64_t blockCount,
                    std::uint32_t optimalBlockCount);
  ~HandleBlockReader() override;
  HandleBlockReader(const HandleBlockReader&) = delete;
  HandleBlockReader& operator=(const HandleBlockReader&) = delete;

  std::uint64_t blockCount() const override { return FBlockCount; }
  std::uint32_t blockSize() const override { return FBlockSize; }
  std::uint32_t optimalBlockCount() const override { return FOptimalBlockCount; }
  // resOutOfBounds past blockCount(); resIncompleteIO when the descriptor
  // delivers fewer bytes than asked (not retried); other failures are
  // Utils::mapOSError of errno. Reads at an explicit offset, so the
  // descriptor's own file position is neither used nor moved.
  ErrorCodes::EResult read(std::uint64_t firstBlock, std::uint32_t count, void* buffer) override;

 private:
  int FFileDescriptor;
  std::uint32_t FBlockSize;
  std::uint64_t FBlockCount;
  std::uint32_t FOptimalBlockCount;
};

}  // namespace Utils

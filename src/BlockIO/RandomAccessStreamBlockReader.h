#pragma once

#include <cstdint>

#include "BlockIO/BlockReader.h"

namespace Utils {

class RandomAccessStream;

// Blocks over the byte range [beginOffset, endOffset) of a stream (an image
// file, a block of memory). The stream is borrowed and must outlive the reader;
// the reader seeks it, so nobody else may use it meanwhile. The last block may
// be partial: its bytes beyond the range read as zeros.
class RandomAccessStreamBlockReader : public BlockReader {
 public:
  // An endOffset of 0 means the stream's size. A range that ends before it
  // begins, or a stream whose size cannot be read, gives an empty reader.
  RandomAccessStreamBlockReader(RandomAccessStream& stream, std::uint32_t blockSize, std::uint32_t optimalBlockCount,
                                std::uint64_t beginOffset, std::uint64_t endOffset);

  std::uint64_t blockCount() const override { return FBlockCount; }
  std::uint32_t blockSize() const override { return FBlockSize; }
  std::uint32_t optimalBlockCount() const override { return FOptimalBlockCount; }
  // resOutOfBounds for a read that reaches past the final (partial) block;
  // a failed seek or short stream read gives Utils::mapOSError of the stream's
  // lastError.
  ErrorCodes::EResult read(std::uint64_t firstBlock, std::uint32_t count, void* buffer) override;

 private:
  RandomAccessStream& FStream;
  std::uint32_t FOptimalBlockCount;
  std::uint32_t FBlockSize;
  std::uint64_t FBlockCount;
  std::uint64_t FBeginOffset;
  std::uint64_t FEndOffset;
  std::uint64_t FLength;
};

}  // namespace Utils

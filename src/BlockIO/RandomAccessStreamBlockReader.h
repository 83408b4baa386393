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
  // `descriptor`, when given, is the stream's own open file: blocks of a
  // regular file are then lent by mapping it read-only (lend()).
  RandomAccessStreamBlockReader(RandomAccessStream& stream, std::uint32_t blockSize, std::uint32_t optimalBlockCount,
                                std::uint64_t beginOffset, std::uint64_t endOffset, int descriptor = -1);

  std::uint64_t blockCount() const override { return FBlockCount; }
  std::uint32_t blockSize() const override { return FBlockSize; }
  std::uint32_t optimalBlockCount() const override { return FOptimalBlockCount; }
  // resOutOfBounds for a read that reaches past the final (partial) block;
  // a failed seek or short stream read gives Utils::mapOSError of the stream's
  // lastError.
  ErrorCodes::EResult read(std::uint64_t firstBlock, std::uint32_t count, void* buffer) override;
  // Whole blocks of the range that the file holds now (its size is looked at
  // on every call: a file cut short lends nothing past its new end); never
  // the final partial block, whose tail read() fills with zeros.
  MappedBlocks lend(std::uint64_t firstBlock, std::uint32_t count) override;

 private:
  RandomAccessStream& FStream;
  std::uint32_t FOptimalBlockCount;
  std::uint32_t FBlockSize;
  std::uint64_t FBlockCount;
  std::uint64_t FBeginOffset;
  std::uint64_t FEndOffset;
  std::uint64_t FLength;
  // -1 unless given and a regular file.
  int FDescriptor = -1;
};

}  // namespace Utils

#pragma once

#include <cstdint>
#include <memory>

#include "BlockIO/BlockReader.h"

namespace Utils {

// Blocks over an open file descriptor (a disk or volume node, a backup source).
// Owns the descriptor and closes it on destruction.
//
// The page cache reads a block device in whole memory pages: one bad sector
// fails the read of every sector in its page, and a read of a good sector
// beside a bad one reads the bad one again. So on a block device the parts
// of a read that cover only part of a page (the single sectors a rescue
// reads) go past the cache (O_DIRECT, on a second descriptor of the same
// node, read-only too); whole pages still come through the cache and its
// read-ahead. Where direct reads are refused, everything goes through the
// cache as before.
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

  // Whether parts of pages are read past the page cache; on by default for a
  // block device only. Tests turn it on for an image file.
  void setDirectPartialPages(bool direct) { FDirectPartialPages = direct; }

 private:
  ErrorCodes::EResult readCached(std::uint64_t offset, std::uint64_t length, std::uint8_t* out);
  // Less than a page, within one page; falls back to the cache when the
  // system refuses direct reads.
  ErrorCodes::EResult readDirect(std::uint64_t offset, std::uint64_t length, std::uint8_t* out);

  int FFileDescriptor;
  int FDirectDescriptor = -1;
  bool FDirectPartialPages = false;
  std::uint32_t FBlockSize;
  std::uint64_t FBlockCount;
  std::uint32_t FOptimalBlockCount;
  struct FreeAligned {
    void operator()(std::uint8_t* p) const;
  };
  std::unique_ptr<std::uint8_t, FreeAligned> FBounce;
};

}  // namespace Utils

#pragma once

#include <cstdint>
#include <map>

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
  // `descriptor`, when given, is the stream's own open file: a regular file
  // or a block device is then read at explicit offsets (pread, the stream's
  // position untouched), and a regular file's holes are known
  // (readsAsZeros()).
  RandomAccessStreamBlockReader(RandomAccessStream& stream, std::uint32_t blockSize, std::uint32_t optimalBlockCount,
                                std::uint64_t beginOffset, std::uint64_t endOffset, int descriptor = -1);
  ~RandomAccessStreamBlockReader() override;
  RandomAccessStreamBlockReader(const RandomAccessStreamBlockReader&) = delete;
  RandomAccessStreamBlockReader& operator=(const RandomAccessStreamBlockReader&) = delete;

  // Lends the blocks of a regular file by mapping it read-only (lend());
  // off by default. On virtual machines whose page tables trap to the
  // hypervisor a mapping costs about ten times the copy into a buffer the
  // cache reuses; on others it saved the copy. cache_read_bench measures
  // both ways.
  void setLendMapped(bool lend) { FLendMapped = lend; }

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
  // Whole blocks of a regular file that lie in one of its holes now, as the
  // file system answers SEEK_DATA and SEEK_HOLE, asked of a second read-only
  // descriptor of the file (the stream's position never moves). Every hole and data stretch found is remembered (up to a
  // bound), so readers at several places each cost a system call or two per
  // stretch, not per chunk; a file written while it is scanned may be seen as
  // it was. False where the file system cannot tell.
  bool readsAsZeros(std::uint64_t firstBlock, std::uint32_t count) override;
  // Whether read() may run on several threads at once: a regular file or a
  // block device is read with pread alone, a stream seeks first. The other
  // calls stay one thread's.
  bool readsConcurrently() const { return FReadDescriptor >= 0; }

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
  // -1 unless given and a regular file or a block device.
  int FReadDescriptor = -1;
  bool FLendMapped = false;
  // Cleared when the file system does not answer SEEK_DATA.
  bool FHolesKnown = true;
  // The file opened a second time, read-only, for the hole questions: its
  // own position moves, the stream's stays. -1 until asked, or when it could
  // not be opened (the questions then go to FDescriptor, its position put
  // back: two more system calls each).
  int FHoleDescriptor = -1;
  bool FHoleDescriptorTried = false;
  int holeDescriptor();
  // Holes and data stretches found, as file offsets: begin -> (end, hole).
  // Stretches never overlap; the map is emptied when it grows past a bound.
  struct Stretch {
    std::uint64_t FEnd;
    bool FHole;
  };
  std::map<std::uint64_t, Stretch> FStretches;
  // Whether the stretches known answer [start, end): 1 zeros, 0 data, -1
  // unknown.
  int knownZeros(std::uint64_t start, std::uint64_t end) const;
  void remember(std::uint64_t begin, std::uint64_t end, bool hole);
};

}  // namespace Utils

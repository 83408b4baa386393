#pragma once

// An in-memory disk image for recognizer and content-scan tests: seeded random
// bytes (or zeros) with files and byte strings laid at chosen offsets, read
// through a Utils::MemoryDataView (link vx_blockio).

#include "BlockIO/MemoryDataView.h"
#include "TestKit/FoundFile.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace TestKit {

class ImageBuilder {
 public:
  static constexpr std::uint32_t kSectorSize = 512;

  // `size` bytes of random data from `seed` (the same seed, the same bytes).
  explicit ImageBuilder(std::uint64_t size, std::uint64_t seed = 20240611, std::uint32_t blockSize = kSectorSize);
  // `size` zero bytes.
  static ImageBuilder zeros(std::uint64_t size, std::uint32_t blockSize = kSectorSize);
  // The bytes of an image file made elsewhere (e.g. by mkfs and mtools).
  static ImageBuilder fromBytes(std::vector<std::uint8_t> bytes, std::uint32_t blockSize = kSectorSize);

  // Lays the bytes at offset; fails the current test (and lays nothing) when
  // they do not fit. Answers the offset just past them.
  std::uint64_t place(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  std::uint64_t place(std::uint64_t offset, const std::string& text);
  // Lays a file of the shared samples folder; answers its bytes.
  std::vector<std::uint8_t> placeSample(std::uint64_t offset, const std::string& sample);

  std::uint64_t size() const { return FBytes.size(); }
  std::uint32_t blockSize() const { return FBlockSize; }
  const std::vector<std::uint8_t>& bytes() const { return FBytes; }
  std::vector<std::uint8_t>& bytes() { return FBytes; }
  // The bytes [begin, end) (cut at the image's end).
  std::vector<std::uint8_t> slice(std::uint64_t begin, std::uint64_t end) const;
  // The bytes of a found file's extents, in their order (cut at the image's end).
  std::vector<std::uint8_t> bytesOf(const FoundFile& file) const;
  // A view over a copy of the image as it is now, in blocks of blockSize.
  Utils::MemoryDataView view() const { return Utils::MemoryDataView(FBytes, FBlockSize); }

 private:
  ImageBuilder(std::vector<std::uint8_t> bytes, std::uint32_t blockSize);

  std::vector<std::uint8_t> FBytes;
  std::uint32_t FBlockSize;
};

}  // namespace TestKit

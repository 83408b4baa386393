#pragma once

#include "Foundation/ByteBuffer.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>

namespace Utils {

// A queue of byte blocks of a preferred size for data that arrives in pieces
// and is consumed from the front (child process output, compressor streams).
// Contiguity is paid for only when data() is asked for a range that crosses
// blocks; blocks may be empty. One owner, one thread at a time.
class ByteBufferList {
public:
  explicit ByteBufferList(std::uint64_t blockSize);
  ByteBufferList(const ByteBufferList&) = delete;
  ByteBufferList& operator=(const ByteBufferList&) = delete;
  ~ByteBufferList() { clear(); }

  std::uint64_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  void clear();

  // Takes the buffer over and puts it at the back.
  void append(std::unique_ptr<ByteBuffer> buffer);
  void append(const std::uint8_t* begin, const std::uint8_t* end);
  void append(const char* begin, const char* end) {
    append(reinterpret_cast<const std::uint8_t*>(begin), reinterpret_cast<const std::uint8_t*>(end));
  }
  // Contiguous room for n bytes at the back; the list is n bytes longer at once.
  std::uint8_t* appendPointer(std::uint64_t n);

  // length contiguous content bytes from offset, joining blocks when the range
  // spans several; null when length is 0 or the range is not all present.
  // Valid until the next change of the list.
  std::uint8_t* data(std::uint64_t offset, std::uint64_t length);
  const std::uint8_t* data(std::uint64_t offset, std::uint64_t length) const;

  // The single byte-sized value at index; std::out_of_range past the content.
  template <typename T>
    requires(sizeof(T) == 1)
  T& at(std::uint64_t index) {
    std::uint8_t* p = data(index, 1);
    if (p == nullptr) throw std::out_of_range("ByteBufferList::at");
    return *reinterpret_cast<T*>(p);
  }

  // Drops n bytes from the front (all of them when n >= size).
  void skip(std::uint64_t n);
  // Keeps the first n bytes (nothing changes when n >= size).
  void truncate(std::uint64_t n);

  std::uint64_t blockSize() const { return FBlockSize; }
  std::size_t blockCount() const { return FBlocks.size(); }
  const ByteBuffer& block(std::size_t index) const { return *FBlocks.at(index); }

private:
  // Index of the block holding byte offset, and offset becomes the offset in it.
  std::size_t findBlock(std::uint64_t& offset) const;
  std::uint8_t* join(std::uint64_t offset, std::uint64_t length) const;

  std::uint64_t FSize = 0;
  std::uint64_t FBlockSize;
  // Mutable because joining blocks for a const read changes the layout, not the content.
  mutable std::deque<std::unique_ptr<ByteBuffer>> FBlocks;
};

}  // namespace Utils

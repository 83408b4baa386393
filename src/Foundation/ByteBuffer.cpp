#include "Foundation/ByteBuffer.h"
#include "Foundation/SaturatingMath.h"

#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace Utils {

ByteBuffer::ByteBuffer(std::uint64_t capacity) {
  FStorageBegin = allocate(capacity);
  FStorageEnd = FStorageBegin + capacity;
  FRead = FWrite = FStorageBegin;
}

ByteBuffer::ByteBuffer(const std::uint8_t* begin, const std::uint8_t* end)
    : ByteBuffer(static_cast<std::uint64_t>(end - begin)) {
  if (end != begin) std::memcpy(FStorageBegin, begin, static_cast<std::size_t>(end - begin));
  FWrite = FStorageEnd;
}

ByteBuffer::ByteBuffer(const char* begin, const char* end)
    : ByteBuffer(reinterpret_cast<const std::uint8_t*>(begin), reinterpret_cast<const std::uint8_t*>(end)) {}

ByteBuffer::ByteBuffer(const ByteBuffer& other) : ByteBuffer(other.empty() ? 4096 : other.size()) {
  if (!other.empty()) {
    std::memcpy(FStorageBegin, other.FRead, other.size());
    FWrite = FStorageBegin + other.size();
  }
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept { swap(other); }

ByteBuffer& ByteBuffer::operator=(ByteBuffer other) noexcept {
  swap(other);
  return *this;
}

ByteBuffer::~ByteBuffer() { deallocate(FStorageBegin); }

void ByteBuffer::swap(ByteBuffer& other) noexcept {
  std::swap(FStorageBegin, other.FStorageBegin);
  std::swap(FStorageEnd, other.FStorageEnd);
  std::swap(FRead, other.FRead);
  std::swap(FWrite, other.FWrite);
}

std::uint8_t* ByteBuffer::allocate(std::uint64_t count) { return count == 0 ? nullptr : new std::uint8_t[count]; }

void ByteBuffer::deallocate(std::uint8_t* pointer) { delete[] pointer; }

void ByteBuffer::reserve(std::uint64_t count) {
  if (capacity() >= count) return;
  const std::uint64_t content = size();
  std::uint8_t* storage = allocate(count);
  if (content != 0) std::memcpy(storage, FRead, content);
  deallocate(FStorageBegin);
  FStorageBegin = storage;
  FStorageEnd = storage + count;
  FRead = storage;
  FWrite = storage + content;
}

void ByteBuffer::moveToFront() {
  if (FRead == FStorageBegin) return;
  const std::uint64_t content = size();
  if (content != 0) std::memmove(FStorageBegin, FRead, content);
  FRead = FStorageBegin;
  FWrite = FStorageBegin + content;
}

void ByteBuffer::autogrow(std::uint64_t count) {
  if (capacity() >= count) return;
  constexpr std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() / 4;
  std::uint64_t grown = capacity() == 0 ? 4096 : capacity() * 4;
  while (grown < count) {
    if (grown > limit) {  // another factor of four would wrap: take what is asked
      grown = count;
      break;
    }
    grown *= 4;
  }
  reserve(grown);
}

std::uint8_t* ByteBuffer::appendPointer(std::uint64_t n) {
  if (n > static_cast<std::uint64_t>(FStorageEnd - FWrite)) {
    if (n <= capacity() - size()) {
      moveToFront();
    } else {
      const auto wanted = Utils::checkedAdd(size(), n);
      if (!wanted) throw std::bad_alloc();
      autogrow(*wanted);
    }
  }
  std::uint8_t* room = FWrite;
  FWrite += n;
  return room;
}

void ByteBuffer::skip(std::uint64_t n) {
  if (n >= size()) {
    clear();
    return;
  }
  FRead += n;
}

void ByteBuffer::truncate(std::uint64_t n) {
  if (n < size()) FWrite = FRead + n;
}

}  // namespace Utils

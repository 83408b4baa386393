#pragma once

#include <cstdint>

namespace Utils {

// One growable block of bytes with a read and a write position: bytes are
// appended at the back and consumed from the front without moving them on
// every step. storage begin <= read <= write <= storage end. One owner, one
// thread at a time.
class ByteBuffer {
public:
  explicit ByteBuffer(std::uint64_t capacity = 0);
  // Exactly a copy of [begin, end); capacity equals size.
  ByteBuffer(const std::uint8_t* begin, const std::uint8_t* end);
  ByteBuffer(const char* begin, const char* end);
  // A copy of the content only (capacity = its size); an empty source gives
  // an empty buffer of capacity 4096.
  ByteBuffer(const ByteBuffer& other);
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer other) noexcept;
  ~ByteBuffer();

  static std::uint8_t* allocate(std::uint64_t count);
  static void deallocate(std::uint8_t* pointer);

  // The content byte at offset from the read position; no bounds check.
  std::uint8_t* data(std::uint64_t offset = 0) { return FRead + offset; }
  const std::uint8_t* data(std::uint64_t offset = 0) const { return FRead + offset; }
  std::uint64_t size() const { return static_cast<std::uint64_t>(FWrite - FRead); }
  std::uint64_t capacity() const { return static_cast<std::uint64_t>(FStorageEnd - FStorageBegin); }
  bool empty() const { return FRead == FWrite; }

  void clear() { FRead = FWrite = FStorageBegin; }
  // Grows the array to exactly count bytes when it is smaller, keeping the
  // content at its start.
  void reserve(std::uint64_t count);
  // Moves the content to the start of the array.
  void moveToFront();
  // Grows by factors of four (from 4096 when empty) to at least count bytes.
  void autogrow(std::uint64_t count);
  // Room for n more bytes after the content, which is n bytes longer at once;
  // the caller fills them and gives back what it did not use with truncate.
  std::uint8_t* appendPointer(std::uint64_t n);
  // Drops n bytes from the front (at most the content); an emptied buffer
  // starts again at the array's start.
  void skip(std::uint64_t n);
  // Keeps the first n bytes (n beyond the content changes nothing).
  void truncate(std::uint64_t n);

private:
  void swap(ByteBuffer& other) noexcept;

  std::uint8_t* FStorageBegin = nullptr;
  std::uint8_t* FStorageEnd = nullptr;
  std::uint8_t* FRead = nullptr;
  std::uint8_t* FWrite = nullptr;
};

}  // namespace Utils

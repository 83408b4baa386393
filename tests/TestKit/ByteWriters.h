#pragma once

// Multi-byte fields for hand-built test inputs, little or big endian, in four
// shapes: written at an offset of a byte vector, at a pointer, appended, or
// as bytes of their own. Each writes the `width` (or 2, 4, 8) low bytes of
// the value, so a negative int gives its two's complement. Writes past the
// end of a vector extend it with zeros.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TestKit {

inline void storeLE(std::uint8_t* p, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void storeBE(std::uint8_t* p, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * (width - 1 - i)));
}
inline void storeLE16(std::uint8_t* p, std::uint64_t v) { storeLE(p, v, 2); }
inline void storeLE32(std::uint8_t* p, std::uint64_t v) { storeLE(p, v, 4); }
inline void storeLE64(std::uint8_t* p, std::uint64_t v) { storeLE(p, v, 8); }
inline void storeBE16(std::uint8_t* p, std::uint64_t v) { storeBE(p, v, 2); }
inline void storeBE32(std::uint8_t* p, std::uint64_t v) { storeBE(p, v, 4); }
inline void storeBE64(std::uint8_t* p, std::uint64_t v) { storeBE(p, v, 8); }

inline void putLE(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v, int width) {
  if (b.size() < at + width) b.resize(at + width, 0);
  storeLE(b.data() + at, v, width);
}
inline void putBE(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v, int width) {
  if (b.size() < at + width) b.resize(at + width, 0);
  storeBE(b.data() + at, v, width);
}
inline void putLE16(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v) { putLE(b, at, v, 2); }
inline void putLE32(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v) { putLE(b, at, v, 4); }
inline void putLE64(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v) { putLE(b, at, v, 8); }
inline void putBE16(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v) { putBE(b, at, v, 2); }
inline void putBE32(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v) { putBE(b, at, v, 4); }
inline void putBE64(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v) { putBE(b, at, v, 8); }

inline void appendLE(std::vector<std::uint8_t>& b, std::uint64_t v, int width) { putLE(b, b.size(), v, width); }
inline void appendBE(std::vector<std::uint8_t>& b, std::uint64_t v, int width) { putBE(b, b.size(), v, width); }
inline void appendLE16(std::vector<std::uint8_t>& b, std::uint64_t v) { appendLE(b, v, 2); }
inline void appendLE32(std::vector<std::uint8_t>& b, std::uint64_t v) { appendLE(b, v, 4); }
inline void appendLE64(std::vector<std::uint8_t>& b, std::uint64_t v) { appendLE(b, v, 8); }
inline void appendBE16(std::vector<std::uint8_t>& b, std::uint64_t v) { appendBE(b, v, 2); }
inline void appendBE32(std::vector<std::uint8_t>& b, std::uint64_t v) { appendBE(b, v, 4); }
inline void appendBE64(std::vector<std::uint8_t>& b, std::uint64_t v) { appendBE(b, v, 8); }

inline std::vector<std::uint8_t> le16(std::uint64_t v) {
  std::vector<std::uint8_t> b;
  appendLE(b, v, 2);
  return b;
}
inline std::vector<std::uint8_t> le32(std::uint64_t v) {
  std::vector<std::uint8_t> b;
  appendLE(b, v, 4);
  return b;
}
inline std::vector<std::uint8_t> le64(std::uint64_t v) {
  std::vector<std::uint8_t> b;
  appendLE(b, v, 8);
  return b;
}
inline std::vector<std::uint8_t> be16(std::uint64_t v) {
  std::vector<std::uint8_t> b;
  appendBE(b, v, 2);
  return b;
}
inline std::vector<std::uint8_t> be32(std::uint64_t v) {
  std::vector<std::uint8_t> b;
  appendBE(b, v, 4);
  return b;
}
inline std::vector<std::uint8_t> be64(std::uint64_t v) {
  std::vector<std::uint8_t> b;
  appendBE(b, v, 8);
  return b;
}

}  // namespace TestKit

#pragma once

// Builds small TIFF structures byte by byte for tests: a header, IFDs whose
// entries are written in the chosen byte order, and values at chosen offsets.

#include "TestKit/ByteWriters.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace TestKit {

struct TiffEntry {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  std::uint8_t value[4];  // as stored: inline value or offset
};

class TiffBytes {
 public:
  // "II*\0" or "MM\0*" and the first IFD's offset, unless a header of four
  // other bytes is given.
  explicit TiffBytes(bool littleEndian, std::uint32_t firstIFD = 8, const char* signature = nullptr)
      : FLittle(littleEndian) {
    if (signature)
      text(0, std::string(signature, 4));
    else
      bytes(0, littleEndian ? std::vector<std::uint8_t>{'I', 'I', 0x2A, 0} : std::vector<std::uint8_t>{'M', 'M', 0, 0x2A});
    u32(4, firstIFD);
  }

  bool little() const { return FLittle; }
  std::vector<std::uint8_t>& data() { return FData; }
  const std::vector<std::uint8_t>& data() const { return FData; }
  std::size_t size() const { return FData.size(); }
  void resize(std::size_t n) { FData.resize(n); }

  void u8(std::size_t at, std::uint8_t v) { bytes(at, {v}); }
  void u16(std::size_t at, std::uint16_t v) {
    std::uint8_t b[2];
    store(b, v, 2);
    bytes(at, {b[0], b[1]});
  }
  void u32(std::size_t at, std::uint32_t v) {
    std::uint8_t b[4];
    store(b, v, 4);
    bytes(at, {b[0], b[1], b[2], b[3]});
  }
  void bytes(std::size_t at, const std::vector<std::uint8_t>& v) {
    if (v.empty()) return;
    if (FData.size() < at + v.size()) FData.resize(at + v.size());
    std::memcpy(FData.data() + at, v.data(), v.size());
  }
  void text(std::size_t at, const std::string& s) { bytes(at, std::vector<std::uint8_t>(s.begin(), s.end())); }

  // Entries with their values inline.
  TiffEntry shorts(std::uint16_t tag, std::initializer_list<std::uint16_t> values, std::uint16_t type = 3) const {
    TiffEntry e{tag, type, static_cast<std::uint32_t>(values.size()), {}};
    std::size_t i = 0;
    for (std::uint16_t v : values) store(e.value + 2 * i++, v, 2);
    return e;
  }
  TiffEntry longv(std::uint16_t tag, std::uint32_t value, std::uint16_t type = 4) const {
    TiffEntry e{tag, type, 1, {}};
    store(e.value, value, 4);
    return e;
  }
  TiffEntry bytesv(std::uint16_t tag, std::uint16_t type, std::initializer_list<std::uint8_t> values) const {
    TiffEntry e{tag, type, static_cast<std::uint32_t>(values.size()), {}};
    std::size_t i = 0;
    for (std::uint8_t v : values) e.value[i++] = v;
    return e;
  }
  // An entry whose value lies at `offset` (or any entry with a raw fourth field).
  TiffEntry at(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t offset) const {
    TiffEntry e{tag, type, count, {}};
    store(e.value, offset, 4);
    return e;
  }
  // An ASCII value written at `offset` (with its NUL), unless it fits inline.
  TiffEntry ascii(std::uint16_t tag, const std::string& s, std::uint32_t offset) {
    const auto count = static_cast<std::uint32_t>(s.size() + 1);
    if (count <= 4) {
      TiffEntry e{tag, 2, count, {}};
      std::memcpy(e.value, s.c_str(), count);
      return e;
    }
    text(offset, s + std::string(1, '\0'));
    return at(tag, 2, count, offset);
  }
  TiffEntry rational(std::uint16_t tag, std::uint32_t n, std::uint32_t d, std::uint32_t offset,
                     std::uint16_t type = 5) {
    u32(offset, n);
    u32(offset + 4, d);
    return at(tag, type, 1, offset);
  }

  // An IFD at `at` with its link; answers the offset just past the link.
  std::size_t ifd(std::size_t at, const std::vector<TiffEntry>& entries, std::uint32_t next = 0) {
    u16(at, static_cast<std::uint16_t>(entries.size()));
    std::size_t p = at + 2;
    for (const TiffEntry& e : entries) {
      u16(p, e.tag);
      u16(p + 2, e.type);
      u32(p + 4, e.count);
      bytes(p + 8, {e.value[0], e.value[1], e.value[2], e.value[3]});
      p += 12;
    }
    u32(p, next);
    return p + 4;
  }

 private:
  void store(std::uint8_t* out, std::uint32_t v, int width) const {
    if (FLittle)
      storeLE(out, v, width);
    else
      storeBE(out, v, width);
  }

  bool FLittle;
  std::vector<std::uint8_t> FData;
};

}  // namespace TestKit

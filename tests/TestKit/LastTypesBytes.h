#pragma once

// Hand-built files of types that no Debian tool writes (tests only): a stored
// RAR 4 archive with its CRCs, a Magic Lantern Video file and a Kodak DC2
// header, each with some payload so that it passes the 512-byte minimum.

#include "TestKit/ByteWriters.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TestKit {

// The CRC-32 of zlib and RAR (reflected polynomial 0xEDB88320).
inline std::uint32_t crc32Of(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

namespace lasttypes {
// Puts the block's header CRC (the low 16 bits of the CRC-32 of the header
// from its type byte) in its first two bytes.
inline void sealRarHeader(std::vector<std::uint8_t>& block) {
  const std::uint32_t crc = crc32Of(block.data() + 2, block.size() - 2) & 0xFFFF;
  storeLE16(block.data(), crc);
}
}  // namespace lasttypes

// A RAR 4 archive holding the members uncompressed ("stored"), with the end
// block; bsdtar lists it.
inline std::vector<std::uint8_t> storedRar4(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& members) {
  using namespace lasttypes;
  std::vector<std::uint8_t> out = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
  std::vector<std::uint8_t> main = {0, 0, 0x73};
  appendLE16(main, 0);
  appendLE16(main, 13);
  appendLE16(main, 0);
  appendLE32(main, 0);
  sealRarHeader(main);
  out.insert(out.end(), main.begin(), main.end());
  for (const auto& [name, data] : members) {
    std::vector<std::uint8_t> h = {0, 0, 0x74};
    appendLE16(h, 0x8000);  // the packed size follows the header
    appendLE16(h, static_cast<std::uint32_t>(32 + name.size()));
    appendLE32(h, static_cast<std::uint32_t>(data.size()));  // packed
    appendLE32(h, static_cast<std::uint32_t>(data.size()));  // unpacked
    h.push_back(0);                                    // MS-DOS
    appendLE32(h, crc32Of(data.data(), data.size()));
    appendLE32(h, 0x58A63000);  // 2024-05-06 06:00:00, DOS time
    h.push_back(20);      // version to extract
    h.push_back(0x30);    // stored
    appendLE16(h, static_cast<std::uint32_t>(name.size()));
    appendLE32(h, 0x20);  // archive attribute
    h.insert(h.end(), name.begin(), name.end());
    sealRarHeader(h);
    out.insert(out.end(), h.begin(), h.end());
    out.insert(out.end(), data.begin(), data.end());
  }
  std::vector<std::uint8_t> end = {0, 0, 0x7B};
  appendLE16(end, 0x4000);
  appendLE16(end, 7);
  sealRarHeader(end);
  out.insert(out.end(), end.begin(), end.end());
  return out;
}

// An "MLVI" file header (52 bytes: 30 frames at 25 per second) and `frames`
// "VIDF" blocks of `frameBytes` bytes each.
inline std::vector<std::uint8_t> magicLanternVideo(std::uint32_t frames, std::uint32_t frameBytes) {
  using namespace lasttypes;
  std::vector<std::uint8_t> out = {'M', 'L', 'V', 'I'};
  appendLE32(out, 52);
  out.resize(36, 0);
  appendLE32(out, frames);  // frame count at 36
  out.resize(44, 0);
  appendLE32(out, 25);  // rate numerator and denominator at 44 and 48
  appendLE32(out, 1);
  for (std::uint32_t f = 0; f < frames; ++f) {
    const std::size_t at = out.size();
    out.insert(out.end(), {'V', 'I', 'D', 'F'});
    appendLE32(out, frameBytes);
    out.resize(at + 16, 0);
    appendLE32(out, f);  // frame number at 16
    while (out.size() < at + frameBytes) out.push_back(static_cast<std::uint8_t>(out.size() * 7));
  }
  return out;
}

// A Kodak DC2 picture of `size` bytes: signature, size field, 0xFF 0xFF at 28.
inline std::vector<std::uint8_t> kodakDC2(std::uint32_t size, std::uint8_t byte29 = 0xFF) {
  using namespace lasttypes;
  std::vector<std::uint8_t> out = {0x01, 0x20, 0x01, 0x00, 0x00, 0x00};
  appendLE32(out, size);
  out.resize(28, 0x11);
  out.push_back(0xFF);
  out.push_back(byte29);
  while (out.size() < size) out.push_back(static_cast<std::uint8_t>(out.size() * 13 + 5));
  return out;
}

}  // namespace TestKit

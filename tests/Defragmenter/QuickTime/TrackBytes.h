#pragma once

// Track atoms as inline bytes: full atoms, track and media headers, sample
// descriptions and the sample tables, for the track reader's tests.

#include "Defragmenter/QuickTime/AtomBytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QuickTimeTest {

using TestKit::be32;
using TestKit::be64;

// Version, 24 flag bits, then the content.
inline Bytes fullAtom(const std::string& type, std::uint8_t version, const Bytes& content) {
  return atom(type, concat({Bytes{version, 0, 0, 0}, content}));
}

inline Bytes tkhdV0(std::uint32_t id, std::uint32_t duration, std::uint32_t width, std::uint32_t height) {
  return fullAtom("tkhd", 0, concat({zeros(8), be32(id), zeros(4), be32(duration), zeros(52), be32(width), be32(height)}));
}

inline Bytes tkhdV1(std::uint32_t id, std::uint64_t duration, std::uint32_t width, std::uint32_t height) {
  return fullAtom("tkhd", 1, concat({zeros(16), be32(id), zeros(4), be64(duration), zeros(52), be32(width), be32(height)}));
}

inline Bytes mdhdV0(std::uint32_t timeScale, std::uint32_t duration) {
  return fullAtom("mdhd", 0, concat({zeros(8), be32(timeScale), be32(duration), zeros(4)}));
}

inline Bytes mdhdV1(std::uint32_t timeScale, std::uint64_t duration) {
  return fullAtom("mdhd", 1, concat({zeros(16), be32(timeScale), be64(duration), zeros(4)}));
}

inline Bytes hdlr(const std::string& type, const std::string& subType) {
  return fullAtom("hdlr", 0, concat({Bytes(type.begin(), type.end()), Bytes(subType.begin(), subType.end()), zeros(13)}));
}

// An 86-byte video sample entry with a length-prefixed compressor name, then
// its child atoms; `size` replaces the true entry size when set.
inline Bytes videoEntry(const std::string& format, const std::string& compressor = "",
                        const Bytes& children = {}, std::uint64_t size = ~std::uint64_t{0}) {
  Bytes name(32, 0);
  name[0] = static_cast<std::uint8_t>(compressor.size());
  std::copy(compressor.begin(), compressor.end(), name.begin() + 1);
  const Bytes body = concat({zeros(6), Bytes{0, 1}, zeros(16), Bytes{0, 64, 0, 48}, zeros(14), name, Bytes{0, 24, 0xFF, 0xFF}});
  return atom(format, concat({body, children}), size);
}

// A 36-byte (version 0) or 52-byte (version 1) sound sample entry, then its
// child atoms.
inline Bytes audioEntry(const std::string& format, std::uint16_t version, std::uint16_t channels,
                        std::uint16_t sampleSize, std::uint32_t rate, const Bytes& children = {}) {
  Bytes body = concat({zeros(6), Bytes{0, 1}, Bytes{static_cast<std::uint8_t>(version >> 8), static_cast<std::uint8_t>(version)},
                       zeros(6), Bytes{static_cast<std::uint8_t>(channels >> 8), static_cast<std::uint8_t>(channels),
                                       static_cast<std::uint8_t>(sampleSize >> 8), static_cast<std::uint8_t>(sampleSize)},
                       zeros(4), be32(rate)});
  if (version == 1) body = concat({body, zeros(16)});
  return atom(format, concat({body, children}));
}

inline Bytes stsd(const std::vector<Bytes>& entries, std::uint32_t count = ~std::uint32_t{0}) {
  Bytes content = be32(count != ~std::uint32_t{0} ? count : entries.size());
  for (const Bytes& e : entries) content = concat({content, e});
  return fullAtom("stsd", 0, content);
}

struct StscEntry {
  std::uint32_t FFirstChunk, FSamplesPerChunk, FDescription;
};

inline Bytes stsc(const std::vector<StscEntry>& entries) {
  Bytes content = be32(entries.size());
  for (const StscEntry& e : entries) content = concat({content, be32(e.FFirstChunk), be32(e.FSamplesPerChunk), be32(e.FDescription)});
  return fullAtom("stsc", 0, content);
}

inline Bytes stszFixed(std::uint32_t size, std::uint32_t count) { return fullAtom("stsz", 0, concat({be32(size), be32(count)})); }

inline Bytes stsz(const std::vector<std::uint32_t>& sizes) {
  Bytes content = concat({be32(0), be32(sizes.size())});
  for (const std::uint32_t s : sizes) content = concat({content, be32(s)});
  return fullAtom("stsz", 0, content);
}

inline Bytes stco(const std::vector<std::uint64_t>& offsets) {
  Bytes content = be32(offsets.size());
  for (const std::uint64_t o : offsets) content = concat({content, be32(o)});
  return fullAtom("stco", 0, content);
}

inline Bytes co64(const std::vector<std::uint64_t>& offsets) {
  Bytes content = be32(offsets.size());
  for (const std::uint64_t o : offsets) content = concat({content, be64(o)});
  return fullAtom("co64", 0, content);
}

// A whole trak: the media header type ("vmhd", "smhd", ...) and the children
// of its stbl.
inline Bytes trak(const std::string& mediaHeader, const Bytes& stblChildren,
                  const Bytes& header = tkhdV0(1, 500, 64 << 16, 48 << 16)) {
  return atom("trak", concat({header, atom("mdia", concat({mdhdV0(1000, 500), hdlr("mhlr", "vide"),
                                                          atom("minf", concat({fullAtom(mediaHeader, 0, zeros(8)),
                                                                               atom("stbl", stblChildren)}))}))}));
}

// A video trak of avc1 samples: one description and the given tables.
inline Bytes videoTrak(const Bytes& tables) { return trak("vmhd", concat({stsd({videoEntry("avc1", "x264")}), tables})); }

}  // namespace QuickTimeTest

#pragma once

// Small QuickTime / ISO media files built atom by atom for the parser tests.

#include "TestKit/ByteWriters.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace AtomBytes {

using Bytes = std::vector<std::uint8_t>;

using TestKit::be16;
using TestKit::be32;
using TestKit::be64;
inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline Bytes zeros(std::size_t n) { return Bytes(n, 0); }

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// An atom of that type around the parts, with a 32-bit size.
inline Bytes atom(const std::string& type, std::initializer_list<Bytes> parts = {}) {
  const Bytes body = cat(parts);
  return cat({be32(std::uint32_t(8 + body.size())), text(type), body});
}

inline Bytes ftyp(const std::string& major, std::initializer_list<std::string> compatible = {}) {
  Bytes body = cat({text(major), be32(0)});
  for (const std::string& brand : compatible) body = cat({body, text(brand)});
  return atom("ftyp", {body});
}

// Version 0 movie header: times in seconds since 1904.
inline Bytes mvhd(std::uint32_t created, std::uint32_t modified, std::uint32_t timescale, std::uint32_t duration) {
  return atom("mvhd", {be32(0), be32(created), be32(modified), be32(timescale), be32(duration), zeros(80)});
}
inline Bytes mvhd64(std::uint64_t created, std::uint64_t modified, std::uint32_t timescale, std::uint64_t duration) {
  return atom("mvhd", {be32(0x01000000), be64(created), be64(modified), be32(timescale), be64(duration), zeros(80)});
}

// Version 0 track header with a 16.16 width and height.
inline Bytes tkhd(std::uint16_t width, std::uint16_t height) {
  return atom("tkhd", {be32(0), zeros(72), be32(std::uint32_t(width) << 16), be32(std::uint32_t(height) << 16)});
}

inline Bytes hdlr(const std::string& handler) { return atom("hdlr", {be32(0), be32(0), text(handler), zeros(12)}); }

// A sound sample description (channels at +24, 16.16 rate at +32).
inline Bytes soundStsd(std::uint16_t channels, std::uint32_t rate) {
  const Bytes entry = atom("mp4a", {zeros(6), be16(1), zeros(8), be16(channels), be16(16), zeros(4), be32(rate << 16)});
  return atom("stsd", {be32(0), be32(1), entry});
}

inline Bytes stsz(std::uint32_t sampleSize, std::uint32_t count, std::initializer_list<std::uint32_t> sizes = {}) {
  Bytes b = cat({be32(0), be32(sampleSize), be32(count)});
  for (std::uint32_t s : sizes) b = cat({b, be32(s)});
  return atom("stsz", {b});
}

struct Run {
  std::uint32_t firstChunk, samplesPerChunk;
};
inline Bytes stsc(std::initializer_list<Run> runs) {
  Bytes b = cat({be32(0), be32(std::uint32_t(runs.size()))});
  for (const Run& r : runs) b = cat({b, be32(r.firstChunk), be32(r.samplesPerChunk), be32(1)});
  return atom("stsc", {b});
}

inline Bytes stco(std::initializer_list<std::uint32_t> offsets) {
  Bytes b = cat({be32(0), be32(std::uint32_t(offsets.size()))});
  for (std::uint32_t o : offsets) b = cat({b, be32(o)});
  return atom("stco", {b});
}
inline Bytes co64(std::initializer_list<std::uint64_t> offsets) {
  Bytes b = cat({be32(0), be32(std::uint32_t(offsets.size()))});
  for (std::uint64_t o : offsets) b = cat({b, be64(o)});
  return atom("co64", {b});
}

// A video track around its sample table atoms.
inline Bytes videoTrak(std::initializer_list<Bytes> stblParts, std::uint16_t width = 64, std::uint16_t height = 48) {
  return atom("trak", {tkhd(width, height),
                       atom("mdia", {hdlr("vide"), atom("minf", {atom("vmhd", {zeros(12)}), atom("stbl", stblParts)})})});
}
inline Bytes soundTrak(std::uint16_t channels = 2, std::uint32_t rate = 48000) {
  return atom("trak", {tkhd(0, 0), atom("mdia", {hdlr("soun"), atom("minf", {atom("smhd", {zeros(8)}),
                                                                             atom("stbl", {soundStsd(channels, rate)})})})});
}

}  // namespace AtomBytes

#pragma once

#include "BlockIO/DataView.h"

#include <cstdint>
#include <optional>

namespace Log {
class ObjectLogger;
}

// The fixed-layout records of a QuickTime / ISO base media file as the atom
// parser reads them. Every number is big-endian in the file and decoded field
// by field when read.
namespace FileInf {

// The 8-byte atom header: size (whole atom, header included; 1 means the
// 64-bit size of QTAtom64 follows) and the type, its first character as the
// most significant byte ("moov" is 0x6D6F6F76).
struct QTAtom {
  static constexpr std::uint32_t size = 8;
  std::uint32_t size32 = 0;
  std::uint32_t type = 0;
};

// The header with its 64-bit size, present only when size32 is 1.
struct QTAtom64 {
  static constexpr std::uint32_t size = 16;
  QTAtom atom;
  std::uint64_t size64 = 0;

  // The atom's size: size64 when size32 is 1, else size32.
  std::uint64_t atomSize() const { return atom.size32 == 1 ? size64 : atom.size32; }
  // 16 for a header with a 64-bit size, else 8.
  std::uint32_t headerLength() const { return atom.size32 == 1 ? size : QTAtom::size; }

  // Reads 8 bytes, and 8 more only when size32 is 1, so that a small atom at
  // the very end of the data is readable. Throws Utils::DataAccessError.
  static QTAtom64 read(Utils::DataView& view, std::uint64_t offset);
  // The same without an exception: nothing when the bytes are not there.
  static std::optional<QTAtom64> tryRead(Utils::DataView& view, std::uint64_t offset);
};

// Field dumps: "ID" (the four type bytes as stored), "Size32" and, only when
// Size32 is 1, "Size64".
void log(Log::ObjectLogger& logger, const QTAtom& atom);
void log(Log::ObjectLogger& logger, const QTAtom64& atom);

// Head of a sample-size atom (stsz), 20 bytes; when sampleSize is 0 one u32
// size per sample follows at offset 20.
struct QTDataSTSZ {
  static constexpr std::uint32_t size = 20;
  QTAtom atom;
  std::uint32_t versionAndFlags = 0;
  std::uint32_t sampleSize = 0;
  std::uint32_t sampleCount = 0;

  static QTDataSTSZ read(Utils::DataView& view, std::uint64_t offset);
};

// Head of a sample-to-chunk atom (stsc), 16 bytes; entryCount QTDataSTSCEntry
// records follow at offset 16.
struct QTDataSTSC {
  static constexpr std::uint32_t size = 16;
  QTAtom atom;
  std::uint32_t versionAndFlags = 0;
  std::uint32_t entryCount = 0;

  static QTDataSTSC read(Utils::DataView& view, std::uint64_t offset);
};

// One run of chunks with the same number of samples, 12 bytes.
struct QTDataSTSCEntry {
  static constexpr std::uint32_t size = 12;
  std::uint32_t firstChunk = 0;  // counted from 1
  std::uint32_t samplesPerChunk = 0;
  std::uint32_t sampleDescriptionIndex = 0;

  static QTDataSTSCEntry read(Utils::DataView& view, std::uint64_t offset);
};

// Head of a chunk-offset atom (stco with u32 offsets, co64 with u64 offsets),
// 16 bytes; entryCount offsets follow at offset 16.
struct QTDataSTCO_CO64 {
  static constexpr std::uint32_t size = 16;
  QTAtom atom;
  std::uint32_t versionAndFlags = 0;
  std::uint32_t entryCount = 0;

  static QTDataSTCO_CO64 read(Utils::DataView& view, std::uint64_t offset);
};

}  // namespace FileInf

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

}  // namespace FileInf

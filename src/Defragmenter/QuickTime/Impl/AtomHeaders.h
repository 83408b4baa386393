#pragma once

#include <array>
#include <cstdint>

namespace Log {
class ObjectLogger;
}

namespace Utils {
class DataView;
}

// The stored forms of a QuickTime / ISO media atom header. Each record holds
// its bytes in file order; the accessors decode the big-endian fields, so a
// record is copied out of a view with DataView::at and never cast from the
// source's memory. A derived record extends its base by the bytes that follow.
namespace ContentRecognition::QuickTime {

// size (the whole atom, header included; 1 means the 64-bit size of Atom64
// follows) and the four type characters.
struct Atom32 {
  std::array<std::uint8_t, 4> FSize;
  std::array<std::uint8_t, 4> FType;

  std::uint32_t size32() const;
  const std::uint8_t* typeBytes() const { return FType.data(); }
};

// Atom32 and the 64-bit size, meaningful only when size32 is 1.
struct Atom64 : Atom32 {
  std::array<std::uint8_t, 8> FExtendedSize;

  std::uint64_t extendedSize() const;
};

// A full atom's header: version and 24 flag bits after the plain header.
struct AtomFullBox32 : Atom32 {
  std::uint8_t FVersion;
  std::array<std::uint8_t, 3> FFlags;

  std::uint8_t version() const { return FVersion; }
  std::uint32_t flags() const;
};

struct AtomFullBox64 : Atom64 {
  std::uint8_t FVersion;
  std::array<std::uint8_t, 3> FFlags;

  std::uint8_t version() const { return FVersion; }
  std::uint32_t flags() const;
};

static_assert(sizeof(Atom32) == 8 && sizeof(Atom64) == 16 && sizeof(AtomFullBox32) == 12 &&
              sizeof(AtomFullBox64) == 20);

// The header of the atom at `offset` as an Atom64. Only the bytes the header
// has are asked of the view: 8, and 16 when size32 is 1 (the extended size
// of a 32-bit header reads as 0). So an 8-byte atom that ends where the view
// ends is still read. Throws Utils::DataAccessError when they are missing.
Atom64 readAtomHeader(Utils::DataView& view, std::uint64_t offset);

// "Size32" and "ID" (the four type bytes as stored, zero bytes included), and
// "Size64" only when Size32 is 1. Numbers follow the base of the log line.
void log(Log::ObjectLogger& logger, const Atom32& atom);
void log(Log::ObjectLogger& logger, const Atom64& atom);
void log(Log::ObjectLogger& logger, const AtomFullBox32& atom);
void log(Log::ObjectLogger& logger, const AtomFullBox64& atom);

}  // namespace ContentRecognition::QuickTime

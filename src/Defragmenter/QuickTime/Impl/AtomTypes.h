#pragma once

#include "Defragmenter/QuickTime/Impl/AtomHeaders.h"
#include "FileInfo/QuickTime/QTAtomTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// Atom type codes, the sets of types that steer the reassembly, and the pure
// tests made on a header already read. A type code is the four type bytes
// with the first one most significant ("moov" is 0x6D6F6F76, as
// FileInf::qtType gives it). Stateless; any thread.
namespace ContentRecognition::QuickTime {

using FileInf::qtType;

// Types accepted as a file's top-level atoms.
// "mfra" is a fragmented movie's closing index.
inline constexpr std::array<std::uint32_t, 11> topLevelAtomTypes{
    qtType("moov"), qtType("mdat"), qtType("wide"), qtType("pnot"), qtType("moof"), qtType("free"),
    qtType("skip"), qtType("ftyp"), qtType("meta"), qtType("uuid"), qtType("mfra")};
// Top-level types of which a rebuilt file holds at most one atom.
inline constexpr std::array<std::uint32_t, 2> uniqueTopLevelTypes{qtType("moov"), qtType("ftyp")};
// Types whose payload is a list of child atoms ("meta" and "uuid" are not).
inline constexpr std::array<std::uint32_t, 10> containerAtomTypes{
    qtType("moov"), qtType("moof"), qtType("trak"), qtType("mdia"), qtType("minf"),
    qtType("cmov"), qtType("udta"), qtType("stbl"), qtType("cnth"), qtType("cnop")};

// The type code of four bytes.
std::uint32_t readFourCC(const std::uint8_t* bytes);
std::uint32_t atomType(const Atom32& header);
bool hasExtendedSize(const Atom32& header);
// The extended size when size32 is 1, else size32. 0 stays 0: it does not
// mean "to the end of the file" here.
std::uint64_t atomSize(const Atom64& header);
// 16 when size32 is 1, else 8.
std::uint32_t atomHeaderLength(const Atom32& header);

// Plausible type characters: letters, digits and 0xA9 in any place, then
// only blanks ("abc ", "    "). Null, a leading or inner blank, punctuation,
// control bytes and any other byte from 0x80 up are not.
bool isValidFourCC(const char* characters);

bool isTopLevelAtomType(std::uint32_t type);
bool isUniqueTopLevelType(std::uint32_t type);
bool isContainerAtomType(std::uint32_t type);

// A top-level type whose atom, beginning at `position`, has at least its
// header's length and ends at or before `limit`. No wrap-around.
bool isValidTopLevelAtom(const Atom64& header, std::uint64_t position, std::uint64_t limit);

// The text of a length-prefixed string in a field of `length` bytes (the
// first is the count): as many bytes as the count says, no more than the
// field holds; bytes as they are, zero bytes included. Empty for a null or
// empty field.
std::string lengthPrefixedString(const std::uint8_t* field, std::size_t length);

}  // namespace ContentRecognition::QuickTime

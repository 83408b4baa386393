#pragma once

#include <cstdint>
#include <set>

// Atom types as numbers and the sets of them that steer the atom parser.
namespace FileInf {

// The type number of a four-character code: qtType("moov") is 0x6D6F6F76.
constexpr std::uint32_t qtType(const char (&code)[5]) {
  return std::uint32_t{static_cast<std::uint8_t>(code[0])} << 24 |
         std::uint32_t{static_cast<std::uint8_t>(code[1])} << 16 |
         std::uint32_t{static_cast<std::uint8_t>(code[2])} << 8 | std::uint32_t{static_cast<std::uint8_t>(code[3])};
}

// Letters and digits, optionally padded on the right with blanks; or the one
// type 0xA9 "fmt". Anything else (control bytes, other bytes of 0x80 and
// above, a letter after a blank) is no atom type.
bool isValidAtomType(std::uint32_t type);

// Top-level atoms that may occur only once.
inline const std::set<std::uint32_t> singletonAtomTypes{qtType("moov"), qtType("ftyp")};

// Atoms whose content is parsed as child atoms; every other atom is a leaf.
inline const std::set<std::uint32_t> containerAtomTypes{
    qtType("moov"), qtType("trak"), qtType("mdia"), qtType("minf"), qtType("cmov"),
    qtType("udta"), qtType("stbl"), qtType("CNTH"), qtType("CNOP"), qtType("meta")};

// Types that may start a file.
inline const std::set<std::uint32_t> firstAtomTypes{qtType("moov"), qtType("mdat"), qtType("pnot"),
                                                    qtType("wide"), qtType("ftyp"), qtType("skip")};

}  // namespace FileInf

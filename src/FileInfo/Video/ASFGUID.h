#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace FileInf {

// A GUID as an ASF file stores it: the first group as a little-endian u32, the
// next two as little-endian u16, the last eight bytes as the text writes them.
struct ASFGUID {
  std::array<std::uint8_t, 16> bytes{};

  // From the text form "75B22630-668E-11CF-A6D9-00AA0062CE6C" (either case).
  // A malformed text does not compile where the GUID is constexpr.
  static constexpr ASFGUID fromText(std::string_view text);
  static ASFGUID fromBytes(const std::uint8_t* stored);

  bool isEmpty() const;
};

// Compares all 16 bytes: two GUIDs that share a group are different objects.
inline bool operator==(const ASFGUID& a, const ASFGUID& b) { return a.bytes == b.bytes; }

constexpr ASFGUID ASFGUID::fromText(std::string_view text) {
  const auto nibble = [](char c) -> std::uint8_t {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    throw "not a hexadecimal digit";
  };
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
    throw "not a GUID text";
  // The text's 16 bytes in reading order, then the first three groups reversed.
  std::array<std::uint8_t, 16> read{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    if (text[i] == '-') --i;  // the next pair starts one character on
    else read[n++] = static_cast<std::uint8_t>(nibble(text[i]) << 4 | nibble(text[i + 1]));
  }
  constexpr std::size_t order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  ASFGUID g;
  for (std::size_t i = 0; i < 16; ++i) g.bytes[i] = read[order[i]];
  return g;
}

// The GUIDs the parser tells objects and stream types apart by.
namespace ASFGUIDs {
inline constexpr ASFGUID headerObject = ASFGUID::fromText("75B22630-668E-11CF-A6D9-00AA0062CE6C");
inline constexpr ASFGUID dataObject = ASFGUID::fromText("75B22636-668E-11CF-A6D9-00AA0062CE6C");
inline constexpr ASFGUID filePropertiesObject = ASFGUID::fromText("8CABDCA1-A947-11CF-8EE4-00C00C205365");
inline constexpr ASFGUID streamPropertiesObject = ASFGUID::fromText("B7DC0791-A9B7-11CF-8EE6-00C00C205365");
inline constexpr ASFGUID contentDescriptionObject = ASFGUID::fromText("75B22633-668E-11CF-A6D9-00AA0062CE6C");
inline constexpr ASFGUID streamBitratePropertiesObject = ASFGUID::fromText("7BF875CE-468D-11D1-8D82-006097C9A2B2");
inline constexpr ASFGUID videoMedia = ASFGUID::fromText("BC19EFC0-5B4D-11CF-A8FD-00805F5C442B");
inline constexpr ASFGUID audioMedia = ASFGUID::fromText("F8699E40-5B4D-11CF-A8FD-00805F5C442B");
}  // namespace ASFGUIDs

// Every GUID the published ASF format document lists (objects, stream types,
// error-correction types, exclusion types, payload extension systems), in its
// order, ended by an empty entry.
extern const std::array<ASFGUID, 63> knownASFGUIDs;

}  // namespace FileInf

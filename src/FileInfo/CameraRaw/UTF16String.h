#pragma once

#include <cstdint>
#include <string>

namespace Utils {
class DataView;
}

namespace FileInf {

// The longest string readUTF16String takes by default: property names and
// values of raw files are short, and a string without its terminator must not
// make every reader walk the rest of the file.
inline constexpr std::uint32_t maxUTF16StringLength = 1024;

// The zero-terminated string of 16-bit little-endian characters at `offset`
// (the offset advancing in 32 bits), each character taken as one code point,
// as UTF-8 in `out`. False, `out` unchanged, when a character cannot be read
// or no terminator comes within `maxLength` characters.
[[nodiscard]] bool readUTF16String(Utils::DataView& view, std::uint32_t offset, std::string& out,
                     std::uint32_t maxLength = maxUTF16StringLength);

}  // namespace FileInf

#pragma once

#include <cstdint>

namespace Image {

// Decoded pictures from an outside converter (the raw converter, the movie
// frame helper, the raw picture helper) must stay below this many bytes. Its
// own header, so the helpers' readers need not include the loader that starts
// them.
inline constexpr std::uint64_t maxConverterBytes = 0x4000000;

// Camera raws above this are not handed to a converter from a stream
// (medium-format raws reach 200 MB).
inline constexpr std::uint64_t maxConverterInputBytes = 256ull << 20;

}  // namespace Image

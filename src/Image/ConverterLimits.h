#pragma once

#include <cstdint>

namespace Image {

// Decoded pictures from an outside converter (the raw converter, the movie
// frame helper) must stay below this many bytes. Its own header, so the movie
// frame reader need not include the loader that starts it.
inline constexpr std::uint64_t maxConverterBytes = 0x4000000;

}  // namespace Image

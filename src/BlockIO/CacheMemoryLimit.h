#pragma once

#include <cstdint>

namespace DeviceUtils {

// The read cache's memory limit when nobody sets one: the default of the
// "Settings/IOCacheMB" setting. One value, so the program, the engine and the
// cache cannot disagree about it.
inline constexpr std::uint32_t defaultCacheMemoryLimit = std::uint32_t{128} << 20;
// The least the engine takes: below it the cache could not hold the chunks
// one scan step needs.
inline constexpr std::uint32_t minimumCacheMemoryLimit = 0x80000;

}  // namespace DeviceUtils

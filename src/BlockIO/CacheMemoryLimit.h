#pragma once

#include <cstdint>

namespace DeviceUtils {

// The read cache's memory limit when nobody sets one: the default of the
// "Settings/IOCacheMB" setting. One value, so the program, the engine and the
// cache cannot disagree about it.
inline constexpr std::uint32_t defaultCacheMemoryLimit = std::uint32_t{128} << 20;

}  // namespace DeviceUtils

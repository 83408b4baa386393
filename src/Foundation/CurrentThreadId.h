#pragma once

#include <cstdint>

namespace Utils {

// The kernel's number for the calling thread (gettid), cut to its low 32 bits.
std::uint32_t currentThreadId();

}  // namespace Utils

#include "Foundation/CurrentThreadId.h"

#include <unistd.h>

namespace Utils {

std::uint32_t currentThreadId() { return static_cast<std::uint32_t>(::gettid()); }

}  // namespace Utils

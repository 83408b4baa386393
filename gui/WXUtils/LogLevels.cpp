#include "WXUtils/LogLevels.h"

namespace WXUtils {

int programLogLevel(unsigned long toolkitLevel) {
  // Indexed by the toolkit's levels 0 (fatal error) to 8 (progress).
  static constexpr int levels[] = {4, 4, 3, 2, 2, 2, 1, 0, 1};
  return toolkitLevel < sizeof levels / sizeof levels[0] ? levels[toolkitLevel] : 3;
}

}  // namespace WXUtils

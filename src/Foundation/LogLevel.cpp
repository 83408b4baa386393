#include "Foundation/LogLevel.h"

namespace Log {

const char* LogLevelToString(ELogLevel level) {
  switch (level) {
    case llTrace: return "trace";
    case llDebug: return "debug";
    case llInfo: return "info";
    case llWarning: return "warning";
    case llError: return "error";
  }
  return "Invalid";
}

}  // namespace Log

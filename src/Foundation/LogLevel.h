#pragma once

namespace Log {

enum ELogLevel : int {
  llTrace = 0,
  llDebug = 1,
  llInfo = 2,
  llWarning = 3,
  llError = 4,
};

// "trace" ... "error"; "Invalid" for any other value. Static text.
const char* LogLevelToString(ELogLevel level);

}  // namespace Log

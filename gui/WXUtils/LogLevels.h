#pragma once

namespace WXUtils {

// The program's log level (0 trace .. 4 error) of a toolkit log level:
// fatal error and error 4, warning 3, message, status and info 2, debug and
// progress 1, trace 0; anything above progress (the toolkit's user levels)
// 3, so that a record the toolkit could not classify is not lost below info.
int programLogLevel(unsigned long toolkitLevel);

}  // namespace WXUtils

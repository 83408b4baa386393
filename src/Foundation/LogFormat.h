#pragma once

#include <string>

namespace Log {

class Loggable;

// The text after the last '/' or '\', or the whole name when it has neither.
const char* fileBaseName(const char* fileName);

// One record as one line (no line end): time, level, thread, source,
// function, the instance text when asked for, ": " and the message.
std::string formatLogLine(const Loggable& record, bool withInstance);

}  // namespace Log

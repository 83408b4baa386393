#include "Foundation/LogFormat.h"

#include "Foundation/Loggable.h"

#include <sstream>

namespace Log {

const char* fileBaseName(const char* fileName) {
  const char* base = fileName;
  for (const char* p = fileName; *p; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  return base;
}

std::string formatLogLine(const Loggable& record, bool withInstance) {
  std::ostringstream line;
  line << record.time().timeStringLocal(false, true, true) << ' ';
  line << '(' << LogLevelToString(record.level()) << ") ";
  // The POSIX thread handle shown as a pointer value.
  line << "(T:" << reinterpret_cast<const void*>(record.thread()) << ") ";
  if (record.fileName()) {
    line << fileBaseName(record.fileName());
    if (record.lineNumber() != 0) line << ':' << record.lineNumber();
    line << ' ';
  }
  if (record.functionName()) line << '[' << record.functionName() << "] ";
  if (withInstance) line << record.instanceText();
  line << ": " << record.messageText();
  return line.str();
}

}  // namespace Log

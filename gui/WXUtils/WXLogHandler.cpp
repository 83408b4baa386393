#include "WXUtils/WXLogHandler.h"

#include "Foundation/Log.h"
#include "WXUtils/LogLevels.h"

namespace WXUtils {

void WXLogHandler::DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) {
  const auto mapped = static_cast<Log::ELogLevel>(programLogLevel(level));
  if (Log::globalLevel > mapped) return;
  Log::ObjectLogLine line(info.func, info.filename, info.line, mapped);
  line.setGlobalLoggingInstance();
  line << std::string(message.utf8_str().data());
}

}  // namespace WXUtils

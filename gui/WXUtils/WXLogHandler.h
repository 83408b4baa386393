#pragma once

#include <wx/log.h>

namespace WXUtils {

// The toolkit's log target while the program runs: every toolkit record
// becomes a line of the program's own log, at the program's level for it
// (see programLogLevel), naming the toolkit's source file, line and
// function. Records below the program's minimum level build nothing. Any
// thread.
class WXLogHandler : public wxLog {
 protected:
  void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) override;
};

}  // namespace WXUtils

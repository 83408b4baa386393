#pragma once

#include <string>

namespace Log {

// Escapes texts for log lines: '[', ']' and '\' get a backslash so that the
// bracketed structure of a line stays readable; control bytes become \xNN
// (unless the caller passes the program's own text) so that a text from a file
// cannot break or forge a line. With quoting on (object dumps)
// an apostrophe gets a backslash too and a text with a blank is enclosed in
// single quotes. Not thread-safe: one escaper per line builder or dumper.
class LogTextEscaper {
public:
  explicit LogTextEscaper(bool quoting) : FQuoting(quoting) {}

  // Returns text itself when nothing needs escaping; otherwise a reference to
  // the escaper's buffer, valid until its next use.
  const std::string& escapeLogText(const std::string& text, bool escapeControls = true);

private:
  std::string FBuffer;
  bool FQuoting;
};

}  // namespace Log

#include "Foundation/ObjectLogLine.h"

#include "Foundation/UnicodeConversion.h"

namespace Log {

namespace {
const char* const kNullText = "<null>";
const char* const kGlobalInstance = "this=[Global:]";
}  // namespace

ObjectLogLine::ObjectLogLine(const char* functionName, const char* fileName, int lineNumber, ELogLevel level)
    : Loggable(functionName, fileName, lineNumber, level), FCurrentStream(&FMessageStream) {
  FMessageStream.setf(std::ios_base::showbase);
}

ObjectLogLine::~ObjectLogLine() {
  // Logging never throws into the statement that logged.
  try {
    send();
  } catch (...) {
  }
}

ObjectLogLine& ObjectLogLine::setGlobalLoggingInstance() {
  FInstanceStream << kGlobalInstance;
  return *this;
}

void ObjectLogLine::writePendingBlank() {
  if (FOptionalSpace) {
    FOptionalSpace = false;
    *FCurrentStream << ' ';
  }
}

void ObjectLogLine::appendText(const std::string& text, bool escapeControls) {
  // An empty text keeps a pending blank for the next part.
  if (text.empty()) return;
  if (FOptionalSpace) {
    FOptionalSpace = false;
    if (text.front() != ' ') *FCurrentStream << ' ';
  }
  *FCurrentStream << FEscaper.escapeLogText(text, escapeControls);
}

template <typename N>
ObjectLogLine& ObjectLogLine::appendNumber(N value) {
  writePendingBlank();
  *FCurrentStream << value;
  return *this;
}

ObjectLogLine& ObjectLogLine::operator<<(const std::string& text) {
  appendText(text);
  return *this;
}
ObjectLogLine& ObjectLogLine::operator<<(std::string_view text) {
  appendText(std::string(text));
  return *this;
}
ObjectLogLine& ObjectLogLine::operator<<(const char* text) {
  appendText(text ? std::string(text) : std::string(kNullText), false);
  return *this;
}
ObjectLogLine& ObjectLogLine::operator<<(const std::wstring& text) {
  appendText(Utils::toUtf8String(text));
  return *this;
}
ObjectLogLine& ObjectLogLine::operator<<(const wchar_t* text) {
  appendText(text ? Utils::toUtf8String(text) : std::string(kNullText));
  return *this;
}
ObjectLogLine& ObjectLogLine::operator<<(bool value) {
  appendText(value ? "true" : "false");
  return *this;
}
ObjectLogLine& ObjectLogLine::operator<<(char c) {
  if (FOptionalSpace) {
    FOptionalSpace = false;
    if (c != ' ') *FCurrentStream << ' ';
  }
  *FCurrentStream << c;
  return *this;
}
ObjectLogLine& ObjectLogLine::operator<<(wchar_t c) {
  const std::string text = Utils::toUtf8String(std::wstring(1, c));
  if (FOptionalSpace) {
    FOptionalSpace = false;
    if (c != L' ') *FCurrentStream << ' ';
  }
  *FCurrentStream << text;
  return *this;
}
// Byte-sized integers are numbers in log lines, never raw characters.
ObjectLogLine& ObjectLogLine::operator<<(unsigned char value) { return appendNumber(static_cast<unsigned>(value)); }
ObjectLogLine& ObjectLogLine::operator<<(signed char value) { return appendNumber(static_cast<int>(value)); }
ObjectLogLine& ObjectLogLine::operator<<(short value) { return appendNumber(value); }
ObjectLogLine& ObjectLogLine::operator<<(unsigned short value) { return appendNumber(value); }
ObjectLogLine& ObjectLogLine::operator<<(int value) { return appendNumber(value); }
ObjectLogLine& ObjectLogLine::operator<<(unsigned int value) { return appendNumber(value); }
ObjectLogLine& ObjectLogLine::operator<<(long value) { return appendNumber(value); }
ObjectLogLine& ObjectLogLine::operator<<(unsigned long value) { return appendNumber(value); }
ObjectLogLine& ObjectLogLine::operator<<(long long value) { return appendNumber(value); }
ObjectLogLine& ObjectLogLine::operator<<(unsigned long long value) { return appendNumber(value); }
ObjectLogLine& ObjectLogLine::operator<<(float value) { return appendNumber(value); }
ObjectLogLine& ObjectLogLine::operator<<(double value) { return appendNumber(value); }
ObjectLogLine& ObjectLogLine::operator<<(long double value) { return appendNumber(value); }

ObjectLogLine& ObjectLogLine::operator<<(std::ios_base& (*manipulator)(std::ios_base&)) {
  manipulator(*FCurrentStream);
  return *this;
}

ObjectLogLine& ObjectLogLine::operator<<(const ObjectLogLineLabel& label) {
  writePendingBlank();
  *FCurrentStream << label.text() << '=';
  return *this;
}

ObjectLogLine& ObjectLogLine::operator<<(const ObjectLogLineOptionalSpace&) {
  FOptionalSpace = true;
  return *this;
}

ObjectLogLine& ObjectLogLine::operator<<(const std::exception& error) {
  writePendingBlank();
  const char* what = error.what();
  *FCurrentStream << FEscaper.escapeLogText(what ? std::string(what) : std::string(kNullText));
  return *this;
}

}  // namespace Log

#pragma once

#include "Foundation/LogTextEscaper.h"
#include "Foundation/Loggable.h"
#include "Foundation/ObjectLogSpecializedValue.h"

#include <exception>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace Log {

// "Name=" before a value; written unescaped.
class ObjectLogLineLabel {
public:
  explicit ObjectLogLineLabel(const char* text) : FText(text ? text : "") {}
  const std::string& text() const { return FText; }

private:
  std::string FText;
};

// Streamed between labelled pairs: the next item gets one blank before it.
struct ObjectLogLineOptionalSpace {};
// Its one value, for `LOG_DEBUG << Label("A") << a << kSpace << Label("B") << b`.
inline constexpr ObjectLogLineOptionalSpace kSpace{};

class ObjectLogLine;

namespace detail {
// Types the line builder writes itself; everything else goes through the
// object dumper.
template <typename T>
inline constexpr bool isLineNative =
    (std::is_arithmetic_v<T> && !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
     !std::is_same_v<T, char32_t>) ||
    std::is_convertible_v<const T&, const char*> || std::is_convertible_v<const T&, const wchar_t*> ||
    std::is_same_v<T, std::string> || std::is_same_v<T, std::wstring> || std::is_same_v<T, std::string_view> ||
    std::is_base_of_v<std::exception, T> || std::is_same_v<T, ObjectLogLineLabel> ||
    std::is_same_v<T, ObjectLogLineOptionalSpace>;
}  // namespace detail

// One log record under construction at a call site. Built as a temporary by
// the LOG_* macros; the message is streamed into it and it is sent to the
// global sink when the statement ends (in the destructor). Message parts are
// written back to back; an ObjectLogLineOptionalSpace asks for one blank
// before the next part. Texts are escaped ('[', ']' and '\' get a backslash);
// values that are not numbers or texts are written by the object dumper.
class ObjectLogLine : public Loggable {
public:
  ObjectLogLine(const char* functionName, const char* fileName, int lineNumber, ELogLevel level);
  ~ObjectLogLine() override;
  ObjectLogLine(const ObjectLogLine&) = delete;
  ObjectLogLine& operator=(const ObjectLogLine&) = delete;

  std::string instanceText() const override { return FInstanceStream.str(); }
  std::string messageText() const override { return FMessageStream.str(); }

  // The instance part: "this=[Global:]".
  ObjectLogLine& setGlobalLoggingInstance();
  // The instance part: "this=" and the one-line dump of the object's `log`.
  template <typename T>
  ObjectLogLine& setLoggingInstance(const T& instance) {
    static_assert(detail::HasLogMember<T>, "the logging class needs `void log(Log::ObjectLogger&) const`");
    FInstanceStream << "this=";
    ObjectLogger logger(FInstanceStream);
    FCurrentStream = &FInstanceStream;
    ObjectLogSpecializedValue<T, esLogMember>(instance).sendToLogger(logger);
    FCurrentStream = &FMessageStream;
    FOptionalSpace = false;
    return *this;
  }

  ObjectLogLine& operator<<(const std::string& text);
  ObjectLogLine& operator<<(std::string_view text);
  ObjectLogLine& operator<<(const char* text);
  ObjectLogLine& operator<<(const std::wstring& text);
  ObjectLogLine& operator<<(const wchar_t* text);
  ObjectLogLine& operator<<(bool value);
  ObjectLogLine& operator<<(char c);
  ObjectLogLine& operator<<(wchar_t c);
  ObjectLogLine& operator<<(unsigned char value);
  ObjectLogLine& operator<<(signed char value);
  ObjectLogLine& operator<<(short value);
  ObjectLogLine& operator<<(unsigned short value);
  ObjectLogLine& operator<<(int value);
  ObjectLogLine& operator<<(unsigned int value);
  ObjectLogLine& operator<<(long value);
  ObjectLogLine& operator<<(unsigned long value);
  ObjectLogLine& operator<<(long long value);
  ObjectLogLine& operator<<(unsigned long long value);
  ObjectLogLine& operator<<(float value);
  ObjectLogLine& operator<<(double value);
  ObjectLogLine& operator<<(long double value);
  ObjectLogLine& operator<<(std::ios_base& (*manipulator)(std::ios_base&));
  ObjectLogLine& operator<<(const ObjectLogLineLabel& label);
  ObjectLogLine& operator<<(const ObjectLogLineOptionalSpace&);
  ObjectLogLine& operator<<(const std::exception& error);

  // Enumerations, classes, pointers, containers, manipulators with arguments.
  template <typename T>
    requires(!detail::isLineNative<T>)
  ObjectLogLine& operator<<(const T& value) {
    writePendingBlank();
    ObjectLogger logger(*FCurrentStream);
    logValue(logger, value);
    return *this;
  }

private:
  void writePendingBlank();
  // Texts from data get their control bytes escaped; the program's own C
  // string literals are written as they are.
  void appendText(const std::string& text, bool escapeControls = true);
  template <typename N>
  ObjectLogLine& appendNumber(N value);

  bool FOptionalSpace = false;
  std::stringstream FInstanceStream;
  std::stringstream FMessageStream;
  std::ostream* FCurrentStream;
  LogTextEscaper FEscaper{false};
};

}  // namespace Log

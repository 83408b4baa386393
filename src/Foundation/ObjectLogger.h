#pragma once

#include "Foundation/LogTextEscaper.h"

#include <cstddef>
#include <ios>
#include <list>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>

namespace Log {

// Wide texts in log output are UTF-8 (up to their first NUL).
std::ostream& operator<<(std::ostream& out, const std::wstring& text);

namespace detail {
// Writes a value with its stream operator; wide texts as UTF-8, byte-sized
// integers as numbers, a null C string as "<null>", an enumeration without a
// stream operator as its number.
void writeWideText(std::ostream& out, const wchar_t* text);
template <typename T>
void writeStreamable(std::ostream& out, const T& value);
}  // namespace detail

// Turns values of any type into log text: objects through their `log` member
// (fields by name), maps, containers, pointers and plain values. Single-line
// mode writes into a stream (log lines); multi-line mode collects indented
// lines and shows an object reached twice only once. Lives for one dump and
// belongs to the thread that made it; owns nothing it writes into.
class ObjectLogger {
public:
  using LineList = std::list<std::pair<int, std::string>>;
  // (proceed, how many entries to show)
  using Limit = std::pair<bool, std::size_t>;

  explicit ObjectLogger(std::ostream& out);
  explicit ObjectLogger(LineList& lines);
  ObjectLogger(const ObjectLogger&) = delete;
  ObjectLogger& operator=(const ObjectLogger&) = delete;

  // A leading "F" before an upper-case letter is dropped ("FState" -> State).
  // A detailed field shows all elements of the collections inside it.
  void beginField(const std::string& name, bool detailed);
  void endField();

  // False only for an address already dumped in multi-line mode.
  [[nodiscard]] bool beginObject(const std::string& typeName, const void* address);
  void endObject();

  Limit beginMap(std::size_t count, const std::string& keyTypeName, const std::string& valueTypeName,
                 const void* address);
  void mapEntrySeparator();
  void beginMapEntry() {}
  void mapKeyValueSeparator();
  void beginMapValue() {}
  void endMapValue() {}
  void endMapEntry();
  void endMap() { endObject(); }

  Limit beginIterable(std::size_t count, const std::string& elementTypeName, const void* address);
  void iterableElementSeparator();
  void endIterableElement() {}
  void endIterable() { endObject(); }

  void beginSmartPointer(const std::string& typeName, const void* pointer);
  void nullSmartPointer() { writeNull(); }
  void endSmartPointer() {}
  void beginPointer(const std::string& typeName, const void* address);
  void nullPointer() { writeNull(); }
  void endPointer() {}

  void beginValue(const std::string&) {}
  void endValue() {}

  template <typename T>
  void setStreamable(const T& value) {
    FValueStream.str(std::string());
    FValueStream.clear();
    // A std::hex given to the line (or to this dumper) applies to the values.
    if (FMode == 0) FValueStream.flags(FOut->flags());
    detail::writeStreamable(FValueStream, value);
    writeValueText(FValueStream.str());
  }
  void writeValueText(const std::string& text);

  ObjectLogger& operator<<(std::ios_base& (*manipulator)(std::ios_base&));

  // Element limit of single-line dumps outside detailed fields.
  static constexpr std::size_t kShortListLimit = 5;

private:
  void append(const std::string& text);
  void lineBreak();
  void writeNull();
  Limit beginCollection(const std::string& header, const std::string& multiLineLabel, std::size_t count,
                        const void* address);

  int FMode;  // 0 single-line, 1 multi-line
  int FDetailDepth = 0;
  std::ostream* FOut = nullptr;
  LineList* FLines = nullptr;
  LogTextEscaper FEscaper{true};
  int FIndent = 0;
  std::unordered_set<const void*> FVisited;
  std::stringstream FValueStream;
  int FLineIndent = 0;
  std::string FLineText;
};

namespace detail {

template <typename T>
concept OstreamWritable = requires(std::ostream& out, const T& value) { out << value; };

template <typename T>
inline constexpr bool isWideTextPointer =
    std::is_same_v<T, const wchar_t*> || std::is_same_v<T, wchar_t*>;

template <typename T>
void writeStreamable(std::ostream& out, const T& value) {
  if constexpr (std::is_same_v<T, std::wstring>) {
    Log::operator<<(out, value);
  } else if constexpr (isWideTextPointer<std::decay_t<T>>) {
    writeWideText(out, value);
  } else if constexpr (std::is_same_v<T, wchar_t> || std::is_same_v<T, char32_t>) {
    Log::operator<<(out, std::wstring(1, static_cast<wchar_t>(value)));
  } else if constexpr (std::is_same_v<T, char16_t> || std::is_same_v<T, char8_t>) {
    out << static_cast<unsigned>(value);
  } else if constexpr (std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char>) {
    out << static_cast<int>(value);
  } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
    out << (value ? value : "<null>");
  } else if constexpr (std::is_pointer_v<T> && !OstreamWritable<T>) {
    out << static_cast<const void*>(value);
  } else if constexpr (std::is_enum_v<T> && !OstreamWritable<T>) {
    out << static_cast<std::underlying_type_t<T>>(value);
  } else {
    out << value;
  }
}

}  // namespace detail

}  // namespace Log

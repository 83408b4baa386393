#pragma once

#include "Foundation/ErrorCodes.h"
#include "Foundation/ObjectLogger.h"
#include "Foundation/StringConversion.h"
#include "Foundation/SystemTime.h"

#include <map>
#include <memory>
#include <ostream>
#include <string>

namespace Translation {

// The named text values a text expansion substitutes into a translated
// string. Every value is text: numbers, flags and result codes are turned
// into text when added. Lookups fall back to a shared parent set (and its
// parents). A plain value; one thread at a time.
class VariableSet {
public:
  VariableSet() = default;

  // `add` never overwrites a name already set here; `replace` always sets.
  // Neither looks at the parent.
  void add(const std::string& name, const std::string& value);
  void add(const std::string& name, const char* value) { add(name, std::string(value ? value : "")); }
  void add(const std::string& name, ErrorCodes::EResult value);  // "resOK" ...
  void add(const std::string& name, bool value);                 // "true" / "false"
  // Any other value as its stream text (integers in decimal).
  template <typename T>
  void add(const std::string& name, const T& value) {
    add(name, Utils::toString(value));
  }
  void replace(const std::string& name, const std::string& value);
  void replace(const std::string& name, const char* value) { replace(name, std::string(value ? value : "")); }
  void replace(const std::string& name, bool value);
  void replace(const std::string& name, int value);

  // Seven variables prefix + Year, Month (1-12), Day, Hour, Minute, Second
  // and WeekDay ("Sun" .. "Sat") of the time's local or UTC calendar parts.
  void addDateTime(const std::string& prefix, const Utils::SystemTime& time, bool local);
  void replaceDateTime(const std::string& prefix, const Utils::SystemTime& time, bool local);

  // Here, else along the parents.
  bool has(const std::string& name) const;
  // The value here, else along the parents, else one shared empty text. The
  // reference stays valid until the set that holds the value changes.
  const std::string& get(const std::string& name) const;
  // Own variables only.
  bool empty() const { return FVariables.empty(); }
  void clear() { FVariables.clear(); }
  const std::map<std::string, std::string>& variables() const { return FVariables; }

  void setParent(std::shared_ptr<VariableSet> parent) { FParent = std::move(parent); }
  const std::shared_ptr<VariableSet>& parent() const { return FParent; }

  // Lua source that creates an empty global table Vars and defines every own
  // variable in it, and also as a local when its name is a Lua identifier.
  // Values and names always arrive as data: a value is written bare only
  // when it is a Lua numeral that Lua writes back as the same text, otherwise
  // as a fully escaped string literal; a name that is no identifier is set
  // as Vars["name"] only.
  void writeLua(std::ostream& out) const;

  void log(Log::ObjectLogger& logger) const;

private:
  template <bool Replace>
  void setDateTime(const std::string& prefix, const Utils::SystemTime& time, bool local);

  std::shared_ptr<VariableSet> FParent;
  std::map<std::string, std::string> FVariables;
};

// Same own variables, name by name and value by value; parents are ignored.
bool operator==(const VariableSet& a, const VariableSet& b);

}  // namespace Translation

#include "Translation/VariableSet.h"

#include "Foundation/ObjectLogSpecializedValue.h"
#include "Translation/Lua/LuaText.h"

namespace Translation {

namespace {

const std::string kEmptyText;

const char* weekDayName(std::int32_t weekday) {
  static const char* const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  return weekday >= 0 && weekday < 7 ? names[weekday] : "";
}

// Numbers stay numbers in Lua, so code can compare and count with them, but
// only where Lua gives back the same text: a file named "007" or "1e5", or
// a 64-bit size beyond double precision, stays text.
void writeLuaValue(std::ostream& out, const std::string& value) {
  if (LUA::isExactLuaNumber(value)) {
    out << value;
  } else {
    out << LUA::luaStringLiteral(value);
  }
}

}  // namespace

void VariableSet::add(const std::string& name, const std::string& value) { FVariables.emplace(name, value); }

void VariableSet::add(const std::string& name, ErrorCodes::EResult value) {
  add(name, std::string(ErrorCodes::resultAsString(value)));
}

void VariableSet::add(const std::string& name, bool value) { add(name, std::string(value ? "true" : "false")); }

void VariableSet::replace(const std::string& name, const std::string& value) { FVariables[name] = value; }

void VariableSet::replace(const std::string& name, bool value) { replace(name, std::string(value ? "true" : "false")); }

void VariableSet::replace(const std::string& name, int value) { replace(name, std::to_string(value)); }

template <bool Replace>
void VariableSet::setDateTime(const std::string& prefix, const Utils::SystemTime& time, bool local) {
  const Utils::SystemTime::DateTimeParts parts = local ? time.toLocalParts() : time.toGMTParts();
  const auto set = [&](const char* suffix, const std::string& value) {
    if constexpr (Replace) {
      replace(prefix + suffix, value);
    } else {
      add(prefix + suffix, value);
    }
  };
  set("Year", std::to_string(parts.year));
  set("Month", std::to_string(parts.month + 1));
  set("Day", std::to_string(parts.day));
  set("Hour", std::to_string(parts.hour));
  set("Minute", std::to_string(parts.minute));
  set("Second", std::to_string(parts.second));
  set("WeekDay", weekDayName(parts.weekday));
}

void VariableSet::addDateTime(const std::string& prefix, const Utils::SystemTime& time, bool local) {
  setDateTime<false>(prefix, time, local);
}

void VariableSet::replaceDateTime(const std::string& prefix, const Utils::SystemTime& time, bool local) {
  setDateTime<true>(prefix, time, local);
}

bool VariableSet::has(const std::string& name) const {
  for (const VariableSet* set = this; set; set = set->FParent.get()) {
    if (set->FVariables.count(name)) return true;
  }
  return false;
}

const std::string& VariableSet::get(const std::string& name) const {
  for (const VariableSet* set = this; set; set = set->FParent.get()) {
    const auto found = set->FVariables.find(name);
    if (found != set->FVariables.end()) return found->second;
  }
  return kEmptyText;
}

void VariableSet::writeLua(std::ostream& out) const {
  out << "Vars = { }\n";
  for (const auto& [name, value] : FVariables) {
    if (LUA::isLuaIdentifier(name)) {
      out << "local " << name << " = ";
      writeLuaValue(out, value);
      out << ";\nVars." << name << " = ";
    } else {
      out << "Vars[" << LUA::luaStringLiteral(name) << "] = ";
    }
    writeLuaValue(out, value);
    out << ";\n";
  }
}

void VariableSet::log(Log::ObjectLogger& logger) const { Log::logField(logger, "FVars", FVariables); }

bool operator==(const VariableSet& a, const VariableSet& b) { return a.variables() == b.variables(); }

}  // namespace Translation

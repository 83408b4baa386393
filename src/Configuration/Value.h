#pragma once

#include <cstdint>
#include <string>

namespace Configuration {

// One named user setting holding one payload: an integer, a text or a
// float (or nothing yet). Setting one payload clears the others; the getters
// convert between the types and never fail.
class Value {
public:
  enum EType : std::uint32_t { vtNone = 0, vtInteger = 1, vtString = 2, vtFloat = 3 };

  explicit Value(const std::string& name) : FName(name) {}

  void clear();
  void set(int value);
  void set(float value);
  void set(const std::string& value);
  void set(const char* value) { set(std::string(value ? value : "")); }

  EType type() const { return FType; }
  const std::string& name() const { return FName; }

  // Integers in decimal, floats with at most 6 significant digits.
  std::string asString() const;
  operator std::string() const { return asString(); }
  // A text is read like atoi (a number beyond int saturates), a float is
  // truncated toward zero (saturating likewise).
  int asInteger() const;
  // A text is not parsed: 0.
  float asFloat() const;

private:
  std::string FName;
  EType FType = vtNone;
  std::string FText;
  std::int32_t FInteger = 0;
  float FReal = 0;
};

}  // namespace Configuration

#include "Configuration/Value.h"

#include "Foundation/StringConversion.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace Configuration {

void Value::clear() {
  FType = vtNone;
  FText.clear();
  FInteger = 0;
  FReal = 0;
}

void Value::set(int value) {
  clear();
  FType = vtInteger;
  FInteger = value;
}

void Value::set(float value) {
  clear();
  FType = vtFloat;
  FReal = value;
}

void Value::set(const std::string& value) {
  clear();
  FType = vtString;
  FText = value;
}

std::string Value::asString() const {
  switch (FType) {
    case vtInteger:
      return Utils::toString<int>(FInteger);
    case vtString:
      return FText;
    case vtFloat:
      return Utils::toString<float>(FReal);
    default:
      return std::string();
  }
}

namespace {

// atoi's reading without its undefined overflow: out-of-range saturates.
int readInteger(const std::string& text) {
  errno = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

int truncate(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return INT_MAX;
  if (value <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

int Value::asInteger() const {
  switch (FType) {
    case vtInteger:
      return FInteger;
    case vtString:
      return readInteger(FText);
    case vtFloat:
      return truncate(FReal);
    default:
      return 0;
  }
}

float Value::asFloat() const {
  switch (FType) {
    case vtInteger:
      return static_cast<float>(FInteger);
    case vtFloat:
      return FReal;
    default:
      return 0;
  }
}

}  // namespace Configuration

#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Platform {

struct RegistryValue;

// A property table in the order the registry lists it. Keys are plain bytes:
// the device layer decides which ones it can take.
using RegistryProperties = std::vector<std::pair<std::string, RegistryValue>>;

// One property value of the device registry. The registry speaks only these
// shapes; `Other` stands for a value of a kind the registry has no shape for
// and carries only that kind's number.
struct RegistryValue {
  enum class Kind { Text, Integer, Unsigned, Real, Bool, Data, Array, Dictionary, Other };

  Kind kind = Kind::Other;
  std::string text;
  std::int64_t integer = 0;
  std::uint64_t unsignedInteger = 0;
  double real = 0.0;
  bool flag = false;
  std::vector<std::uint8_t> data;
  std::vector<RegistryValue> elements;
  RegistryProperties entries;
  unsigned long typeNumber = 0;

  // Defined where the type is complete: `entries` holds pairs of this very
  // type, and a compiler that checks the pair's constructors inside the class
  // (clang does) would find it incomplete.
  RegistryValue();
  ~RegistryValue();
  RegistryValue(const RegistryValue&);
  RegistryValue(RegistryValue&&) noexcept;
  RegistryValue& operator=(const RegistryValue&);
  RegistryValue& operator=(RegistryValue&&) noexcept;

  static RegistryValue makeText(std::string value);
  static RegistryValue makeInteger(std::int64_t value);
  static RegistryValue makeUnsigned(std::uint64_t value);
  static RegistryValue makeReal(double value);
  static RegistryValue makeBool(bool value);
  static RegistryValue makeData(std::vector<std::uint8_t> value);
  static RegistryValue makeArray(std::vector<RegistryValue> value);
  static RegistryValue makeDictionary(RegistryProperties value);
  static RegistryValue makeOther(unsigned long typeNumber);
};

// The value stored under `key`, or null. The last entry wins when a key is
// listed twice, as it would in a dictionary.
const RegistryValue* findProperty(const RegistryProperties& properties, const std::string& key);

}  // namespace Platform

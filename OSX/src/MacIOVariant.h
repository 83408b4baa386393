#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "linux/RegistryValue.h"

namespace Log {
class ObjectLogger;
}

namespace MacIO {

// The value of one device-registry property, converted once when an entry is
// loaded. Deep value semantics: copies copy nested arrays and maps. The
// accessors do not check the kind: an accessor of another kind answers that
// member's content (empty text, list or map; the integer member is 0 unless a
// number or truth value was stored).
class MacIOVariant {
 public:
  enum EType : std::int32_t { vtNone = 0, vtString = 1, vtInt = 2, vtBool = 3, vtArray = 4, vtMap = 5, vtBinary = 6 };

  MacIOVariant();
  explicit MacIOVariant(const char* text);
  explicit MacIOVariant(const std::int64_t& value);
  explicit MacIOVariant(bool value);
  explicit MacIOVariant(const std::vector<MacIOVariant>& elements);
  explicit MacIOVariant(const std::map<std::string, MacIOVariant>& entries);
  MacIOVariant(const unsigned char* bytes, int length);

  MacIOVariant(const MacIOVariant&) = default;
  MacIOVariant& operator=(const MacIOVariant&) = default;
  // Moves the containers, copies kind and integer; the source keeps its kind
  // with empty containers.
  MacIOVariant(MacIOVariant&& other) noexcept;
  MacIOVariant& operator=(MacIOVariant&& other) noexcept;
  ~MacIOVariant() = default;

  EType type() const { return FType; }
  const std::string& stringValue() const { return FString; }
  const std::int64_t& intValue() const { return FInt; }
  bool boolValue() const { return FInt != 0; }
  const std::vector<MacIOVariant>& arrayValue() const { return FArray; }
  const std::map<std::string, MacIOVariant>& mapValue() const { return FMap; }

  // Converts one registry value into `variant`. False, with `variant`
  // untouched, for text that is not 7-bit ASCII or has 16384 bytes or more, a
  // number that is no exact signed 64-bit integer, empty data, a value of no
  // known shape (logged at debug level), and nesting deeper than 64 levels.
  static bool valToVariant(const Platform::RegistryValue& value, MacIOVariant& variant);
  // Adds every entry that converts (key and value) to `map`, overwriting equal
  // keys; answers how many it stored.
  static int dictToMap(const Platform::RegistryProperties& dictionary, std::map<std::string, MacIOVariant>& map);

  void log(Log::ObjectLogger& logger) const;

  static constexpr std::size_t kTextBuffer = 16384;
  static constexpr int kMaxDepth = 64;

 private:
  static bool convert(const Platform::RegistryValue& value, MacIOVariant& variant, int depth);
  static int convertDictionary(const Platform::RegistryProperties& dictionary,
                               std::map<std::string, MacIOVariant>& map, int depth);

  EType FType = vtNone;
  std::string FString;
  std::vector<MacIOVariant> FArray;
  std::map<std::string, MacIOVariant> FMap;
  std::int64_t FInt = 0;
  std::vector<unsigned char> FBinary;
};

}  // namespace MacIO

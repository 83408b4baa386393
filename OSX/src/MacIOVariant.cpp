#include "OSX/src/MacIOVariant.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "Foundation/Log.h"

namespace MacIO {

using Platform::RegistryValue;

namespace {

// Text as the registry hands it to a C buffer of kTextBuffer bytes in ASCII:
// up to its first NUL, refused when a character is outside ASCII or the text
// does not fit with its terminator.
bool asciiText(const std::string& text, std::string& result) {
  const std::string cut = text.substr(0, text.find('\0'));
  if (cut.size() >= MacIOVariant::kTextBuffer) return false;
  for (const unsigned char c : cut)
    if (c >= 0x80) return false;
  result = cut;
  return true;
}

bool exactInteger(const RegistryValue& value, std::int64_t& result) {
  switch (value.kind) {
    case RegistryValue::Kind::Integer:
      result = value.integer;
      return true;
    case RegistryValue::Kind::Unsigned:
      if (value.unsignedInteger > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
      result = static_cast<std::int64_t>(value.unsignedInteger);
      return true;
    case RegistryValue::Kind::Real:
      // 2^63 itself is out of range; -2^63 is not.
      if (!std::isfinite(value.real) || std::trunc(value.real) != value.real || value.real >= 9223372036854775808.0 ||
          value.real < -9223372036854775808.0)
        return false;
      result = static_cast<std::int64_t>(value.real);
      return true;
    default:
      return false;
  }
}

}  // namespace

MacIOVariant::MacIOVariant() = default;

MacIOVariant::MacIOVariant(const char* text) : FType(vtString), FString(text ? text : "") {}

MacIOVariant::MacIOVariant(const std::int64_t& value) : FType(vtInt), FInt(value) {}

MacIOVariant::MacIOVariant(bool value) : FType(vtBool), FInt(value ? 1 : 0) {}

MacIOVariant::MacIOVariant(const std::vector<MacIOVariant>& elements) : FType(vtArray), FArray(elements) {}

MacIOVariant::MacIOVariant(const std::map<std::string, MacIOVariant>& entries) : FType(vtMap), FMap(entries) {}

MacIOVariant::MacIOVariant(const unsigned char* bytes, int length) : FType(vtBinary) {
  if (bytes != nullptr && length > 0) FBinary.assign(bytes, bytes + length);
}

MacIOVariant::MacIOVariant(MacIOVariant&& other) noexcept
    : FType(other.FType),
      FString(std::move(other.FString)),
      FArray(std::move(other.FArray)),
      FMap(std::move(other.FMap)),
      FInt(other.FInt),
      FBinary(std::move(other.FBinary)) {
  other.FString.clear();
  other.FArray.clear();
  other.FMap.clear();
  other.FBinary.clear();
}

MacIOVariant& MacIOVariant::operator=(MacIOVariant&& other) noexcept {
  if (this == &other) return *this;
  FType = other.FType;
  FString = std::move(other.FString);
  FArray = std::move(other.FArray);
  FMap = std::move(other.FMap);
  FInt = other.FInt;
  FBinary = std::move(other.FBinary);
  other.FString.clear();
  other.FArray.clear();
  other.FMap.clear();
  other.FBinary.clear();
  return *this;
}

bool MacIOVariant::valToVariant(const RegistryValue& value, MacIOVariant& variant) {
  return convert(value, variant, 0);
}

int MacIOVariant::dictToMap(const Platform::RegistryProperties& dictionary, std::map<std::string, MacIOVariant>& map) {
  return convertDictionary(dictionary, map, 0);
}

bool MacIOVariant::convert(const RegistryValue& value, MacIOVariant& variant, int depth) {
  // The registry is built by this program, but a value nested beyond any real
  // device's is refused rather than followed.
  if (depth > kMaxDepth) return false;
  switch (value.kind) {
    case RegistryValue::Kind::Text: {
      std::string text;
      if (!asciiText(value.text, text)) return false;
      variant = MacIOVariant(text.c_str());
      return true;
    }
    case RegistryValue::Kind::Integer:
    case RegistryValue::Kind::Unsigned:
    case RegistryValue::Kind::Real: {
      std::int64_t number = 0;
      if (!exactInteger(value, number)) return false;
      variant = MacIOVariant(number);
      return true;
    }
    case RegistryValue::Kind::Bool:
      variant = MacIOVariant(value.flag);
      return true;
    case RegistryValue::Kind::Dictionary: {
      std::map<std::string, MacIOVariant> map;
      convertDictionary(value.entries, map, depth + 1);
      MacIOVariant converted;
      converted.FType = vtMap;
      converted.FMap = std::move(map);
      variant = std::move(converted);
      return true;
    }
    case RegistryValue::Kind::Array: {
      MacIOVariant converted;
      converted.FType = vtArray;
      converted.FArray.resize(value.elements.size());
      // An element that does not convert keeps its place as vtNone.
      for (std::size_t i = 0; i < value.elements.size(); ++i) convert(value.elements[i], converted.FArray[i], depth + 1);
      variant = std::move(converted);
      return true;
    }
    case RegistryValue::Kind::Data:
      if (value.data.empty() || value.data.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return false;
      variant = MacIOVariant(value.data.data(), static_cast<int>(value.data.size()));
      return true;
    case RegistryValue::Kind::Other:
    default:
      LOGG_DEBUG << "Unknown type id " << static_cast<unsigned long>(value.typeNumber) << "\n";
      return false;
  }
}

int MacIOVariant::convertDictionary(const Platform::RegistryProperties& dictionary,
                                    std::map<std::string, MacIOVariant>& map, int depth) {
  int count = 0;
  for (const auto& [key, value] : dictionary) {
    std::string name;
    if (!asciiText(key, name)) continue;
    MacIOVariant converted;
    if (!convert(value, converted, depth)) continue;
    map[name] = converted;
    ++count;
  }
  return count;
}

void MacIOVariant::log(Log::ObjectLogger& logger) const {
  switch (FType) {
    case vtString:
      Log::logField(logger, "StringValue", FString);
      break;
    case vtInt:
      Log::logField(logger, "IntValue", FInt);
      break;
    case vtBool:
      Log::logField(logger, "BoolValue", FInt != 0);
      break;
    case vtArray:
      Log::logField(logger, "ArrayValue", FArray);
      break;
    case vtMap:
      Log::logField(logger, "MapValue", FMap);
      break;
    case vtBinary: {
      std::string hex;
      char digits[4];
      for (std::size_t i = 0; i < FBinary.size(); ++i) {
        std::snprintf(digits, sizeof digits, "%02x", FBinary[i]);
        if (i != 0) hex += ',';
        hex += digits;
      }
      Log::logField(logger, "BinaryValue", hex);
      break;
    }
    case vtNone:
    default:
      Log::logField(logger, "Value", std::string("None"));
      break;
  }
}

}  // namespace MacIO

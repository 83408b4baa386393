#include "linux/RegistryValue.h"

namespace Platform {

RegistryValue::RegistryValue() = default;
RegistryValue::~RegistryValue() = default;
RegistryValue::RegistryValue(const RegistryValue&) = default;
RegistryValue::RegistryValue(RegistryValue&&) noexcept = default;
RegistryValue& RegistryValue::operator=(const RegistryValue&) = default;
RegistryValue& RegistryValue::operator=(RegistryValue&&) noexcept = default;

RegistryValue RegistryValue::makeText(std::string value) {
  RegistryValue v;
  v.kind = Kind::Text;
  v.text = std::move(value);
  return v;
}

RegistryValue RegistryValue::makeInteger(std::int64_t value) {
  RegistryValue v;
  v.kind = Kind::Integer;
  v.integer = value;
  return v;
}

RegistryValue RegistryValue::makeUnsigned(std::uint64_t value) {
  RegistryValue v;
  v.kind = Kind::Unsigned;
  v.unsignedInteger = value;
  return v;
}

RegistryValue RegistryValue::makeReal(double value) {
  RegistryValue v;
  v.kind = Kind::Real;
  v.real = value;
  return v;
}

RegistryValue RegistryValue::makeBool(bool value) {
  RegistryValue v;
  v.kind = Kind::Bool;
  v.flag = value;
  return v;
}

RegistryValue RegistryValue::makeData(std::vector<std::uint8_t> value) {
  RegistryValue v;
  v.kind = Kind::Data;
  v.data = std::move(value);
  return v;
}

RegistryValue RegistryValue::makeArray(std::vector<RegistryValue> value) {
  RegistryValue v;
  v.kind = Kind::Array;
  v.elements = std::move(value);
  return v;
}

RegistryValue RegistryValue::makeDictionary(RegistryProperties value) {
  RegistryValue v;
  v.kind = Kind::Dictionary;
  v.entries = std::move(value);
  return v;
}

RegistryValue RegistryValue::makeOther(unsigned long typeNumber) {
  RegistryValue v;
  v.kind = Kind::Other;
  v.typeNumber = typeNumber;
  return v;
}

const RegistryValue* findProperty(const RegistryProperties& properties, const std::string& key) {
  const RegistryValue* found = nullptr;
  for (const auto& [name, value] : properties)
    if (name == key) found = &value;
  return found;
}

}  // namespace Platform

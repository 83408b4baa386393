#include "Foundation/StaticVariant.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Utils {

namespace {

const std::string& sharedEmptyString() {
  static const std::string empty;
  return empty;
}

}  // namespace

// A value of the variant's own type is always taken.
StaticVariant::StaticVariant(bool value) : FType(svtBool) { (void)set(value); }
StaticVariant::StaticVariant(int value) : FType(svtInteger) { (void)set(value); }
StaticVariant::StaticVariant(long long value) : FType(svtInteger64) { (void)set(value); }
StaticVariant::StaticVariant(float value) : FType(svtFloat) { (void)set(value); }
StaticVariant::StaticVariant(double value) : FType(svtDouble) { (void)set(value); }

StaticVariant::StaticVariant(const std::string& value)
    : FType(svtString), FString(std::make_unique<std::string>()) {
  (void)set(value);
}

StaticVariant::StaticVariant(const char* data, unsigned long length) : FType(svtBlob) {
  (void)setBlob(data, length);
}

StaticVariant::StaticVariant(const StaticVariant& other) : FType(other.FType) {
  if (FType == svtString) FString = std::make_unique<std::string>();
  if (FType == svtEnum) FEnumNames = std::make_unique<std::deque<std::string>>(*other.FEnumNames);
  (void)set(other);  // same type, equal lists: always taken
}

bool StaticVariant::set(bool value) {
  if (FType != svtBool) return false;
  FScalar.FBool = value;
  return true;
}

bool StaticVariant::set(int value) {
  if (FType == svtInteger) {
    FScalar.FInteger = value;
    return true;
  }
  if (FType == svtEnum && value >= 0 && static_cast<std::size_t>(value) < FEnumNames->size()) {
    FEnumIndex = value;
    return true;
  }
  return false;
}

bool StaticVariant::set(long long value) {
  if (FType != svtInteger64) return false;
  FScalar.FInteger64 = value;
  return true;
}

bool StaticVariant::set(float value) {
  if (FType != svtFloat) return false;
  FScalar.FFloat = value;
  return true;
}

bool StaticVariant::set(double value) {
  if (FType != svtDouble) return false;
  FScalar.FDouble = value;
  return true;
}

bool StaticVariant::set(const std::string& value) {
  if (FType == svtString) {
    *FString = value;
    return true;
  }
  if (FType == svtEnum) {
    const int index = enumIndexOf(value);
    if (index < 0) return false;
    FEnumIndex = index;
    return true;
  }
  return false;
}

bool StaticVariant::setBlob(const char* data, unsigned long length) {
  if (FType != svtBlob) return false;
  std::unique_ptr<char[]> copy;
  std::size_t copied = 0;
  if (data != nullptr && length != 0) {
    copy = std::make_unique<char[]>(length);
    std::memcpy(copy.get(), data, length);
    copied = length;
  }
  // The old bytes go only after the copy is made: data may point into them.
  FBlob = std::move(copy);
  FBlobLength = copied;
  return true;
}

bool StaticVariant::set(const StaticVariant& other) {
  if (FType != other.FType) return false;
  switch (FType) {
    case svtBool:
    case svtInteger:
    case svtInteger64:
    case svtFloat:
    case svtDouble:
      FScalar = other.FScalar;
      return true;
    case svtString:
      *FString = *other.FString;
      return true;
    case svtEnum:
      if (*FEnumNames != *other.FEnumNames) return false;
      FEnumIndex = other.FEnumIndex;
      return true;
    case svtBlob:
      return setBlob(other.FBlob.get(), other.FBlobLength);
  }
  return false;
}

bool StaticVariant::getBool() const { return FType == svtBool ? FScalar.FBool : false; }

int StaticVariant::getInteger() const { return FType == svtInteger ? FScalar.FInteger : -1; }

long long StaticVariant::getInteger64() const { return FType == svtInteger64 ? FScalar.FInteger64 : -1; }

float StaticVariant::getFloat() const {
  return FType == svtFloat ? FScalar.FFloat : std::bit_cast<float>(std::uint32_t{0x7FA00000});
}

double StaticVariant::getDouble() const {
  return FType == svtDouble ? FScalar.FDouble : std::bit_cast<double>(std::uint64_t{0x7FF4000000000000});
}

const std::string& StaticVariant::getString() const {
  return FType == svtString ? *FString : sharedEmptyString();
}

int StaticVariant::getEnumOrdinal() const { return FType == svtEnum ? FEnumIndex : -1; }

int StaticVariant::enumCount() const { return FType == svtEnum ? static_cast<int>(FEnumNames->size()) : -1; }

const std::string& StaticVariant::enumName(int index) const {
  if (FType != svtEnum || index < 0 || static_cast<std::size_t>(index) >= FEnumNames->size())
    return sharedEmptyString();
  return (*FEnumNames)[static_cast<std::size_t>(index)];
}

int StaticVariant::enumIndexOf(const std::string& name) const {
  if (FType != svtEnum) return -1;
  const auto it = std::find(FEnumNames->begin(), FEnumNames->end(), name);
  return it == FEnumNames->end() ? -1 : static_cast<int>(it - FEnumNames->begin());
}

const char* StaticVariant::getBlobData() const { return FType == svtBlob ? FBlob.get() : nullptr; }

unsigned long StaticVariant::getBlobSize() const { return FType == svtBlob ? FBlobLength : 0; }

}  // namespace Utils

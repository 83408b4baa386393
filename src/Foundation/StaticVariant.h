#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <string>

namespace Utils {

// The numbers are also the type bytes of values in the OEM file.
enum EStaticVariantType : std::int32_t {
  svtBool = 0,
  svtInteger = 1,
  svtInteger64 = 2,
  svtFloat = 3,
  svtDouble = 4,
  svtString = 5,
  svtEnum = 6,
  svtBlob = 7,
};

// A tagged value whose type is fixed at construction: a setter stores only a
// value of the variant's own type (false otherwise, value unchanged) and a
// getter answers a fixed fallback for any other type. No conversions.
// Getters may run on many threads while nobody sets the variant.
class StaticVariant {
public:
  explicit StaticVariant(bool value);
  explicit StaticVariant(int value);
  explicit StaticVariant(long long value);
  explicit StaticVariant(float value);
  explicit StaticVariant(double value);
  explicit StaticVariant(const std::string& value);
  // A text literal is a string, not the bool its pointer would convert to.
  explicit StaticVariant(const char* value) : StaticVariant(std::string(value ? value : "")) {}
  // An enumeration of the names in [first, last) with entry index selected;
  // an index outside the list selects nothing (getEnumOrdinal answers -1).
  template <std::input_iterator It>
  StaticVariant(It first, It last, int index);
  // A blob holding a copy of length bytes; nothing when data is null or length 0.
  StaticVariant(const char* data, unsigned long length);
  StaticVariant(const StaticVariant& other);
  // The type never changes, so there is no assignment: use set(other).
  StaticVariant& operator=(const StaticVariant&) = delete;
  ~StaticVariant() = default;

  [[nodiscard]] bool set(bool value);
  // An integer, or the entry to select in an enumeration (0 <= value < count).
  [[nodiscard]] bool set(int value);
  [[nodiscard]] bool set(long long value);
  [[nodiscard]] bool set(float value);
  [[nodiscard]] bool set(double value);
  // A string, or the name of the entry to select in an enumeration (exact match).
  [[nodiscard]] bool set(const std::string& value);
  [[nodiscard]] bool set(const char* value) { return set(std::string(value ? value : "")); }
  [[nodiscard]] bool setBlob(const char* data, unsigned long length);
  // Same type only; enumerations must have equal lists and copy the selection.
  [[nodiscard]] bool set(const StaticVariant& other);

  EStaticVariantType type() const { return FType; }
  bool getBool() const;                     // false for another type
  int getInteger() const;                   // -1 for another type
  long long getInteger64() const;           // -1 for another type
  float getFloat() const;                   // signalling NaN 0x7FA00000 for another type
  double getDouble() const;                 // signalling NaN 0x7FF4000000000000 for another type
  const std::string& getString() const;     // a shared empty string for another type
  int getEnumOrdinal() const;               // -1 for another type
  int enumCount() const;                    // -1 for another type
  const std::string& enumName(int index) const;  // shared empty string outside the list
  int enumIndexOf(const std::string& name) const;
  const char* getBlobData() const;          // null when empty or another type
  unsigned long getBlobSize() const;        // 0 for another type

private:
  EStaticVariantType FType;
  union {
    bool FBool;
    std::int32_t FInteger;
    std::int64_t FInteger64;
    float FFloat;
    double FDouble;
  } FScalar{};
  std::unique_ptr<std::string> FString;
  std::unique_ptr<std::deque<std::string>> FEnumNames;
  std::int32_t FEnumIndex = -1;
  std::unique_ptr<char[]> FBlob;
  std::size_t FBlobLength = 0;
};

template <std::input_iterator It>
StaticVariant::StaticVariant(It first, It last, int index)
    : FType(svtEnum), FEnumNames(std::make_unique<std::deque<std::string>>()) {
  for (; first != last; ++first) FEnumNames->emplace_back(*first);
  (void)set(index);  // an index outside the list selects nothing (-1)
}

}  // namespace Utils

#pragma once

// The property values the disc-recording platform hands out: text, numbers,
// booleans, dictionaries and arrays, each telling its kind by a type id. Text
// is kept as UTF-16 code units because the readers count and convert those.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace DiscRec {

// Type ids of the value kinds; the readable names live in typeIdName.
enum ETypeId : int {
  tidNull = 1,
  tidArray = 3,
  tidData = 5,
  tidDate = 7,
  tidDictionary = 8,
  tidBoolean = 9,
  tidNumber = 10,
  tidString = 12,
  tidDevice = 26,
  tidTrack = 27,
  tidBurn = 28,
  tidFolder = 31,
  tidFile = 32,
};

class Value;
using ValueRef = std::shared_ptr<const Value>;

class Value {
public:
  static ValueRef string(const std::string& utf8);
  static ValueRef utf16(std::u16string text);
  static ValueRef integer(std::int64_t value);
  static ValueRef real(double value);
  static ValueRef boolean(bool value);
  static ValueRef dictionary(std::vector<std::pair<ValueRef, ValueRef>> entries);
  static ValueRef array(std::vector<ValueRef> elements);
  // A value of some other kind, known only by its type id (a date, a device).
  static ValueRef other(int typeId);

  int typeId() const { return FTypeId; }
  const std::u16string& text() const { return FText; }
  // Exact as a 64-bit integer: false for a fraction or out of range.
  bool asInteger(std::int64_t& out) const;
  bool asDouble(double& out) const;
  bool booleanValue() const { return FBoolean; }
  const std::vector<std::pair<ValueRef, ValueRef>>& entries() const { return FEntries; }
  const std::vector<ValueRef>& elements() const { return FElements; }
  // The value under a string key, or null.
  ValueRef find(const std::string& key) const;
  bool isString(const std::string& utf8) const;

private:
  int FTypeId = tidNull;
  std::u16string FText;
  bool FIsInteger = false;
  std::int64_t FInteger = 0;
  double FDouble = 0;
  bool FBoolean = false;
  std::vector<std::pair<ValueRef, ValueRef>> FEntries;
  std::vector<ValueRef> FElements;
};

// A dictionary built from string keys, in the given order.
ValueRef makeDictionary(std::vector<std::pair<std::string, ValueRef>> entries);
// The dictionary with one string key set (replaced or appended).
ValueRef withEntry(const ValueRef& dictionary, const std::string& key, ValueRef value);

}  // namespace DiscRec

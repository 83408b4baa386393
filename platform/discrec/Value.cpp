#include "discrec/Value.h"

#include <cmath>

namespace DiscRec {

namespace {

std::u16string fromUtf8(const std::string& text) {
  std::u16string out;
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::uint32_t cp = c;
    std::size_t extra = 0;
    if (c >= 0xF0) { cp = c & 0x07; extra = 3; }
    else if (c >= 0xE0) { cp = c & 0x0F; extra = 2; }
    else if (c >= 0xC0) { cp = c & 0x1F; extra = 1; }
    else if (c >= 0x80) { cp = 0xFFFD; }
    ++i;
    for (std::size_t k = 0; k < extra; ++k, ++i) {
      if (i >= text.size()) { cp = 0xFFFD; break; }
      cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    }
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp > 0xFFFF ? 0xFFFD : cp));
    }
  }
  return out;
}

}  // namespace

ValueRef Value::string(const std::string& utf8) { return utf16(fromUtf8(utf8)); }

ValueRef Value::utf16(std::u16string text) {
  auto v = std::make_shared<Value>();
  v->FTypeId = tidString;
  v->FText = std::move(text);
  return v;
}

ValueRef Value::integer(std::int64_t value) {
  auto v = std::make_shared<Value>();
  v->FTypeId = tidNumber;
  v->FIsInteger = true;
  v->FInteger = value;
  v->FDouble = static_cast<double>(value);
  return v;
}

ValueRef Value::real(double value) {
  auto v = std::make_shared<Value>();
  v->FTypeId = tidNumber;
  v->FDouble = value;
  return v;
}

ValueRef Value::boolean(bool value) {
  auto v = std::make_shared<Value>();
  v->FTypeId = tidBoolean;
  v->FBoolean = value;
  return v;
}

ValueRef Value::dictionary(std::vector<std::pair<ValueRef, ValueRef>> entries) {
  auto v = std::make_shared<Value>();
  v->FTypeId = tidDictionary;
  v->FEntries = std::move(entries);
  return v;
}

ValueRef Value::array(std::vector<ValueRef> elements) {
  auto v = std::make_shared<Value>();
  v->FTypeId = tidArray;
  v->FElements = std::move(elements);
  return v;
}

ValueRef Value::other(int typeId) {
  auto v = std::make_shared<Value>();
  v->FTypeId = typeId;
  return v;
}

bool Value::asInteger(std::int64_t& out) const {
  if (FTypeId != tidNumber) return false;
  if (FIsInteger) {
    out = FInteger;
    return true;
  }
  // Only a whole double inside the 64-bit range converts exactly.
  if (!std::isfinite(FDouble) || std::trunc(FDouble) != FDouble || FDouble < -9.2233720368547758e18 ||
      FDouble >= 9.2233720368547758e18)
    return false;
  out = static_cast<std::int64_t>(FDouble);
  return true;
}

bool Value::asDouble(double& out) const {
  if (FTypeId != tidNumber) return false;
  out = FDouble;
  return true;
}

bool Value::isString(const std::string& utf8) const {
  return FTypeId == tidString && FText == fromUtf8(utf8);
}

ValueRef Value::find(const std::string& key) const {
  for (const auto& [k, v] : FEntries)
    if (k && k->isString(key)) return v;
  return nullptr;
}

ValueRef makeDictionary(std::vector<std::pair<std::string, ValueRef>> entries) {
  std::vector<std::pair<ValueRef, ValueRef>> out;
  for (auto& [k, v] : entries) out.emplace_back(Value::string(k), std::move(v));
  return Value::dictionary(std::move(out));
}

ValueRef withEntry(const ValueRef& dictionary, const std::string& key, ValueRef value) {
  std::vector<std::pair<ValueRef, ValueRef>> out;
  bool replaced = false;
  if (dictionary)
    for (const auto& [k, v] : dictionary->entries()) {
      if (k && k->isString(key)) {
        out.emplace_back(k, value);
        replaced = true;
      } else {
        out.emplace_back(k, v);
      }
    }
  if (!replaced) out.emplace_back(Value::string(key), std::move(value));
  return Value::dictionary(std::move(out));
}

}  // namespace DiscRec

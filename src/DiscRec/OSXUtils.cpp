#include "DiscRec/OSXUtils.h"

#include "Foundation/Log.h"

#include <cstdio>
#include <map>

namespace DiscRec {

namespace {

// Filled once; the first callers may race, so a function-local static does it.
const std::map<int, std::string>& typeNames() {
  static const std::map<int, std::string> table = [] {
    static const char* const names[] = {"Null",   "Allocator",        "Array",      "Bag",
                                        "Data",   "CharacterSet",     "Date",       "Dictionary",
                                        "Boolean", "Number",          "Locale",     "String",
                                        "URL",    "ReadStream",       "WriteStream", "Set",
                                        "TimeZone", "Tree",           "XMLNode",    "XMLParser",
                                        "UUID",   "DateFormatterG",   "NumberFormatterG", "CalendarG",
                                        "UserNotification", "Device", "Track",      "Burn",
                                        "Erase",  "NotificationCenter", "Folder",   "File"};
    std::map<int, std::string> out;
    int id = 1;
    for (const char* name : names) out[id++] = name;
    return out;
  }();
  return table;
}

std::string generalDouble(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

}  // namespace

std::string typeIdName(int typeId) {
  const auto& table = typeNames();
  auto it = table.find(typeId);
  if (it == table.end()) return "<UNKNOWN:" + std::to_string(typeId) + ":>";
  return it->second + "(" + std::to_string(typeId) + ")";
}

bool getStringFromRef(const ValueRef& value, std::string& out) {
  if (!value || value->typeId() != tidString) {
    int id = value ? value->typeId() : 0;
    LOGG_ERROR << "getStringFromRef for something that isn't a string, type id " << static_cast<unsigned>(id);
    dumpValue(value, "getStringFromRef.Error", 0);
    out.clear();
    return false;
  }
  const std::u16string& text = value->text();
  out.assign(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '.';
  return true;
}

bool getDictionaryString(const ValueRef& dictionary, const std::string& key, std::string& out) {
  if (!dictionary || dictionary->typeId() != tidDictionary) return false;
  ValueRef value = dictionary->find(key);
  if (!value || value->typeId() != tidString) return false;
  return getStringFromRef(value, out);
}

void dumpValue(const ValueRef& value, const std::string& name, int indent) {
  const std::string pad(static_cast<std::size_t>(indent < 0 ? 0 : indent), ' ');
  int id = value ? value->typeId() : 0;
  switch (id) {
    case tidString: {
      std::string text;
      (void)getStringFromRef(value, text);  // a string: the case says so
      LOGG_DEBUG << pad << name << ":String='" << text << "'";
      return;
    }
    case tidNumber: {
      std::int64_t integer = 0;
      double real = 0;
      if (value->asInteger(integer))
        LOGG_DEBUG << pad << name << ":LongLong=" << static_cast<long long>(integer);
      else if (value->asDouble(real))
        LOGG_DEBUG << pad << name << ":Double=" << generalDouble(real);
      else
        LOGG_DEBUG << pad << name << ":Number=<UNKNOWN>";
      return;
    }
    case tidBoolean:
      LOGG_DEBUG << pad << name << ":Boolean=" << (value->booleanValue() ? "true" : "false");
      return;
    case tidDictionary:
      LOGG_DEBUG << pad << name << ":Dictionary={";
      dumpDictionary(value, indent + 2);
      LOGG_DEBUG << pad << "}";
      return;
    case tidArray: {
      LOGG_DEBUG << pad << name << ":Array={";
      const auto& elements = value->elements();
      for (std::size_t i = 0; i < elements.size(); ++i) dumpValue(elements[i], "[" + std::to_string(i) + "]", indent + 2);
      LOGG_DEBUG << pad << "}";
      return;
    }
    default:
      LOGG_DEBUG << "Unknown type id " << typeIdName(id) << "\n";
      return;
  }
}

void dumpDictionary(const ValueRef& dictionary, int indent) {
  if (!dictionary || dictionary->typeId() != tidDictionary) return;
  for (const auto& [key, value] : dictionary->entries()) {
    if (!key || !value) continue;
    std::string keyText;
    if (!getStringFromRef(key, keyText)) keyText = "?";  // logged there
    dumpValue(value, keyText, indent);
  }
}

}  // namespace DiscRec

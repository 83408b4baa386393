#include "Foundation/ObjectLogger.h"

#include "Foundation/ReadableTypeName.h"
#include "Foundation/UnicodeConversion.h"

#include <algorithm>

namespace Log {

std::ostream& operator<<(std::ostream& out, const std::wstring& text) {
  return out << Utils::toUtf8String(text);
}

void detail::writeWideText(std::ostream& out, const wchar_t* text) {
  if (text) out << Utils::toUtf8String(text);
  else out << "<null>";
}

namespace {

std::string fieldDisplayName(const std::string& name) {
  if (name.size() >= 2 && name[0] == 'F' && name[1] >= 'A' && name[1] <= 'Z') return name.substr(1);
  return name;
}

std::string addressText(const void* address) {
  std::ostringstream text;
  text << address;
  return text.str();
}

}  // namespace

ObjectLogger::ObjectLogger(std::ostream& out) : FMode(0), FOut(&out) {
  FValueStream.setf(std::ios_base::showbase);
  out.setf(std::ios_base::showbase);
}

ObjectLogger::ObjectLogger(LineList& lines) : FMode(1), FLines(&lines) {
  FValueStream.setf(std::ios_base::showbase);
}

void ObjectLogger::append(const std::string& text) {
  if (FLineIndent == -1) FLineIndent = FIndent;
  FLineText += text;
}

void ObjectLogger::lineBreak() {
  if (FLineIndent < 0) return;
  FLines->emplace_back(FLineIndent, std::move(FLineText));
  FLineText.clear();
  FLineIndent = -1;
}

void ObjectLogger::beginField(const std::string& name, bool detailed) {
  if (detailed || FDetailDepth > 0) ++FDetailDepth;
  if (FMode == 0) {
    *FOut << ' ' << fieldDisplayName(name) << '=';
  } else {
    lineBreak();
    append(fieldDisplayName(name));
    append("=");
  }
}

void ObjectLogger::endField() {
  if (FDetailDepth > 0) --FDetailDepth;
}

bool ObjectLogger::beginObject(const std::string& typeName, const void* address) {
  const std::string name = Utils::readableTypeName(typeName);
  if (FMode == 0) {
    *FOut << '[' << name << ':';
    return true;
  }
  const bool first = FVisited.insert(address).second;
  append(name + "@" + addressText(address));
  if (!first) return false;
  append("{");
  ++FIndent;
  return true;
}

void ObjectLogger::endObject() {
  if (FMode == 0) {
    *FOut << ']';
    return;
  }
  lineBreak();
  if (FIndent > 0) --FIndent;
  append("}");
}

ObjectLogger::Limit ObjectLogger::beginCollection(const std::string& header, const std::string& multiLineLabel,
                                                  std::size_t count, const void* address) {
  if (FMode == 0) {
    *FOut << header << count << ')';
    return {true, FDetailDepth > 0 ? count : std::min(count, kShortListLimit)};
  }
  const bool first = FVisited.insert(address).second;
  append(multiLineLabel + "@" + addressText(address));
  if (!first) return {false, 0};
  append("{");
  ++FIndent;
  return {true, count};
}

ObjectLogger::Limit ObjectLogger::beginMap(std::size_t count, const std::string& keyTypeName,
                                           const std::string& valueTypeName, const void* address) {
  if (FMode == 0) return beginCollection("[(map:", std::string(), count, address);
  return beginCollection(std::string(), "keyvalue<" + Utils::readableTypeName(keyTypeName) + "," +
                                            Utils::readableTypeName(valueTypeName) + ">",
                         count, address);
}

void ObjectLogger::mapEntrySeparator() {
  if (FMode == 0) *FOut << ' ';
  else lineBreak();
}

void ObjectLogger::mapKeyValueSeparator() {
  if (FMode == 0) *FOut << '=';
  else append(" -> ");
}

void ObjectLogger::endMapEntry() {
  if (FMode == 1) lineBreak();
}

ObjectLogger::Limit ObjectLogger::beginIterable(std::size_t count, const std::string& elementTypeName,
                                                const void* address) {
  if (FMode == 0) return beginCollection("[(list:", std::string(), count, address);
  return beginCollection(std::string(), "iterable<" + Utils::readableTypeName(elementTypeName) + ">", count,
                         address);
}

void ObjectLogger::iterableElementSeparator() {
  if (FMode == 0) *FOut << ' ';
  else lineBreak();
}

void ObjectLogger::beginSmartPointer(const std::string& typeName, const void*) {
  if (FMode == 1) append("smart_ptr<" + Utils::readableTypeName(typeName) + "> -> ");
}

void ObjectLogger::beginPointer(const std::string& typeName, const void*) {
  if (FMode == 1) append(Utils::readableTypeName(typeName) + "* -> ");
}

void ObjectLogger::writeNull() {
  if (FMode == 0) *FOut << "null";
  else append("null");
}

void ObjectLogger::writeValueText(const std::string& text) {
  if (FMode == 0) *FOut << FEscaper.escapeLogText(text);
  else append(text);
}

ObjectLogger& ObjectLogger::operator<<(std::ios_base& (*manipulator)(std::ios_base&)) {
  manipulator(FValueStream);
  if (FMode == 0) manipulator(*FOut);
  return *this;
}

}  // namespace Log

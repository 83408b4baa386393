#include "CommandLine/FileListing.h"

#include "CommandLine/DfxmlReport.h"

#include <cstdio>

namespace CommandLine {

namespace {

std::string baseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string hexByte(const char* form, unsigned char c) {
  char text[8];
  std::snprintf(text, sizeof text, form, c);
  return text;
}

// Bytes escaped as in the report (bytesEscaped), then what would break a
// line or a field.
std::string textEscaped(const std::string& text) {
  std::string out;
  for (const char c : bytesEscaped(text)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (byte < 0x20 || byte == 0x7F) out += hexByte("\\x%02x", byte);
    else out += c;
  }
  return out;
}

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : bytesEscaped(text)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (byte < 0x20) out += hexByte("\\u%04x", byte);
    else out += c;
  }
  return out + "\"";
}

std::string csvField(const std::string& raw) {
  const std::string text = bytesEscaped(raw);
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

std::string listingHeader(EListFormat format) {
  return format == EListFormat::csv ? "name,original_path,size,state,type,runs\r\n" : "";
}

std::string listingLine(const FoundFileRecord& record, EListFormat format) {
  const std::string name = baseNameOf(record.FOriginalPath);
  const std::string size = std::to_string(record.FSize);
  const std::string state = stateText(record.FState);
  std::string runs;
  for (const auto& [offset, length] : record.FByteRuns) {
    if (format == EListFormat::jsonl) {
      runs += (runs.empty() ? "[" : ",") + std::string("[") + std::to_string(offset) + "," + std::to_string(length) + "]";
    } else {
      runs += (runs.empty() ? "" : " ") + std::to_string(offset) + "+" + std::to_string(length);
    }
  }
  switch (format) {
    case EListFormat::jsonl:
      return "{\"name\":" + jsonString(name) + ",\"original_path\":" + jsonString(record.FOriginalPath) +
             ",\"size\":" + size + ",\"state\":" + jsonString(state) + ",\"type\":" + jsonString(record.FTypeName) +
             ",\"runs\":" + (runs.empty() ? "[]" : runs + "]") + "}\n";
    case EListFormat::csv:
      return csvField(name) + "," + csvField(record.FOriginalPath) + "," + size + "," + state + "," +
             csvField(record.FTypeName) + "," + runs + "\r\n";
    case EListFormat::text: break;
  }
  return textEscaped(name) + "\t" + textEscaped(record.FOriginalPath) + "\t" + size + "\t" + state + "\t" +
         textEscaped(record.FTypeName) + "\t" + runs + "\n";
}

}  // namespace CommandLine

#include "CommandLine/DfxmlReport.h"

#include "Foundation/SystemTime.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>

namespace CommandLine {

namespace {

// The length of the well-formed UTF-8 sequence at `at` whose character XML
// 1.0 allows, 0 when there is none.
std::size_t xmlCharacterLength(const std::string& text, std::size_t at) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(at);
  if (first < 0x80) return first >= 0x20 || first == '\t' || first == '\n' || first == '\r' ? 1 : 0;
  std::size_t length = 0;
  std::uint32_t code = 0;
  if ((first & 0xE0) == 0xC0) {
    length = 2;
    code = first & 0x1F;
  } else if ((first & 0xF0) == 0xE0) {
    length = 3;
    code = first & 0x0F;
  } else if ((first & 0xF8) == 0xF0) {
    length = 4;
    code = first & 0x07;
  } else {
    return 0;
  }
  if (length > text.size() - at) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(at + i) & 0x3F);
  }
  static const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
      code == 0xFFFF)
    return 0;
  return length;
}

std::string number(std::uint64_t value) { return std::to_string(value); }

// What xmlEscaped gives, appended to `out` in one pass: a report is
// written for every found file, and its escapes, made as strings of their
// own, were a fifth of the scan thread's work on a disk of small files.
void appendXmlEscaped(std::string& out, const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  const auto plain = [](char c) {
    return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x80 && c != '&' && c != '<' &&
           c != '>' && c != '"' && c != '\'' && c != '\\';
  };
  for (std::size_t at = 0; at < text.size();) {
    // Plain ASCII, the usual case, goes as it is, a run at a time.
    std::size_t run = at;
    while (run < text.size() && plain(text[run])) ++run;
    if (run != at) {
      out.append(text, at, run - at);
      at = run;
      continue;
    }
    const char c = text[at];
    const std::size_t length = xmlCharacterLength(text, at);
    if (length == 0) {
      // What XML cannot hold: its bytes as bytesEscaped writes them.
      const auto byte = static_cast<unsigned char>(c);
      out += "\\x";
      out += digits[byte >> 4];
      out += digits[byte & 15];
      ++at;
      continue;
    }
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default: out.append(text, at, length);
    }
    at += length;
  }
}

// `value` in at least `width` decimal digits, zeros in front.
void appendDigits(std::string& out, unsigned value, int width) {
  char text[16];
  int used = 0;
  do {
    text[used++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && used < 16);
  while (used < width && used < 16) text[used++] = '0';
  while (used > 0) out += text[--used];
}

void appendXmlDateTime(std::string& out, std::uint64_t unixTimeUS, bool utc) {
  const Utils::SystemTime::DateTimeParts parts = Utils::SystemTime(unixTimeUS).toGMTParts();
  const auto twoDigits = [](std::int32_t value) { return value >= 0 && value <= 99; };
  const bool plain = parts.year >= 0 && parts.year <= 9999 && twoDigits(parts.month + 1) && twoDigits(parts.day) &&
                     twoDigits(parts.hour) && twoDigits(parts.minute) && twoDigits(parts.second);
  if (!plain) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", static_cast<int>(parts.year),
                  static_cast<int>(parts.month + 1), static_cast<int>(parts.day), static_cast<int>(parts.hour),
                  static_cast<int>(parts.minute), static_cast<int>(parts.second));
    out += text;
  } else {
    // Without a formatted print: three of them a found file were a tenth
    // of its report's cost.
    appendDigits(out, static_cast<unsigned>(parts.year), 4);
    out += '-';
    appendDigits(out, static_cast<unsigned>(parts.month + 1), 2);
    out += '-';
    appendDigits(out, static_cast<unsigned>(parts.day), 2);
    out += 'T';
    appendDigits(out, static_cast<unsigned>(parts.hour), 2);
    out += ':';
    appendDigits(out, static_cast<unsigned>(parts.minute), 2);
    out += ':';
    appendDigits(out, static_cast<unsigned>(parts.second), 2);
  }
  if (std::uint64_t fraction = unixTimeUS % 1000000; fraction != 0) {
    int width = 6;
    while (fraction % 10 == 0) {
      fraction /= 10;
      --width;
    }
    out += '.';
    appendDigits(out, static_cast<unsigned>(fraction), width);
  }
  if (utc) out += 'Z';
}

void element(std::string& out, const char* indent, const char* name, const std::string& text) {
  out += indent;
  out += '<';
  out += name;
  out += '>';
  appendXmlEscaped(out, text);
  out += "</";
  out += name;
  out += ">\n";
}

void element(std::string& out, const char* indent, const char* name, std::uint64_t value) {
  out += indent;
  out += '<';
  out += name;
  out += '>';
  out += std::to_string(value);
  out += "</";
  out += name;
  out += ">\n";
}

const char* const dfxmlNamespace = "http://www.forensicswiki.org/wiki/Category:Digital_Forensics_XML";

// Whether the file system keeps local times without a zone.
bool keepsLocalTimes(const std::string& fileSystem) { return fileSystem.rfind("FAT", 0) == 0; }

void timeElement(std::string& out, const char* indent, const char* name, std::uint64_t unixTimeUS, bool utc,
                 const char* precision) {
  if (unixTimeUS == 0) return;
  out += indent;
  out += "<";
  out += name;
  if (precision != nullptr) {
    out += " prec=\"";
    out += precision;
    out += '"';
  }
  out += '>';
  appendXmlDateTime(out, unixTimeUS, utc);
  out += "</";
  out += name;
  out += ">\n";
}

}  // namespace

const char* stateText(VX::ERecoveredState state) {
  switch (state) {
    case VX::rsLive: return "live";
    case VX::rsDeleted: return "deleted";
    case VX::rsOverwritten: return "overwritten";
    case VX::rsRebuilt: return "rebuilt";
    default: return "carved";
  }
}

const char* relationText(VX::ERelation relation) {
  return relation == VX::relSameData ? "the same data as" : relation == VX::relOverlaps ? "overlaps" : "";
}

std::string bytesEscaped(const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = xmlCharacterLength(text, at);
    if (length == 0) {
      const auto byte = static_cast<unsigned char>(text[at]);
      out += "\\x";
      out += digits[byte >> 4];
      out += digits[byte & 15];
      ++at;
      continue;
    }
    if (text[at] == '\\') out += "\\\\";
    else out.append(text, at, length);
    at += length;
  }
  return out;
}

std::string bytesUnescaped(const std::string& text) {
  const auto hexValue = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\\' && at + 1 < text.size() && text[at + 1] == '\\') {
      out += '\\';
      ++at;
    } else if (text[at] == '\\' && at + 3 < text.size() && text[at + 1] == 'x' && hexValue(text[at + 2]) >= 0 &&
               hexValue(text[at + 3]) >= 0) {
      out += static_cast<char>(hexValue(text[at + 2]) << 4 | hexValue(text[at + 3]));
      at += 3;
    } else {
      out += text[at];
    }
  }
  return out;
}

std::string xmlEscaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  appendXmlEscaped(out, text);
  return out;
}

std::string xmlDateTime(std::uint64_t unixTimeUS, bool utc) {
  std::string out;
  appendXmlDateTime(out, unixTimeUS, utc);
  return out;
}

std::string DfxmlText::header(const ReportFacts& facts) const {
  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += std::string("<dfxml xmlns=\"") + dfxmlNamespace + "\"\n";
  out += "       xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n";
  out += "       xmlns:vx5=\"urn:x-vx5:recover\"\n";
  out += "       version=\"1.2.0\">\n";
  out += "  <metadata>\n    <dc:type>Recovery Report</dc:type>\n  </metadata>\n";
  out += "  <creator version=\"1.0\">\n";
  element(out, "    ", "program", "vx5-recover");
  element(out, "    ", "version", VX5_VERSION);
  out += "    <execution_environment>\n";
  struct utsname system {};
  if (::uname(&system) == 0) {
    element(out, "      ", "os_sysname", system.sysname);
    element(out, "      ", "os_release", system.release);
    element(out, "      ", "arch", system.machine);
  }
  element(out, "      ", "command_line", facts.FCommandLine);
  element(out, "      ", "uid", number(::getuid()));
  element(out, "      ", "start_time", facts.FStartTime);
  out += "    </execution_environment>\n";
  out += "  </creator>\n";
  out += "  <source>\n";
  element(out, "    ", "image_filename", facts.FSource);
  element(out, "    ", "vx5:image_size", number(facts.FSourceBytes));
  out += "  </source>\n";
  return out;
}

std::string DfxmlText::fileObject(const FoundFileRecord& record) {
  std::string out;
  out.reserve(1024);
  const bool named = !record.FOriginalPath.empty();
  const bool sameVolume = FVolumeOpen && FOpenIsContent == !named &&
                          (!named || (FOpenIndex == record.FVolumeIndex && FOpenOffset == record.FVolumeOffset));
  if (!sameVolume) {
    if (FVolumeOpen) out += "  </volume>\n";
    out += "  <volume offset=\"" + number(named ? record.FVolumeOffset : 0) + "\">\n";
    if (named) {
      if (record.FVolumeOffset != 0) element(out, "    ", "partition_offset", record.FVolumeOffset);
      if (!record.FFileSystem.empty()) element(out, "    ", "ftype_str", record.FFileSystem);
    }
    FVolumeOpen = true;
    FOpenIsContent = !named;
    FOpenIndex = record.FVolumeIndex;
    FOpenOffset = record.FVolumeOffset;
  }
  out += "    <fileobject>\n";
  const char* const in = "      ";
  if (named) {
    element(out, in, "filename", record.FOriginalPath);
    if (record.FVolumeIndex != 0) element(out, in, "partition", record.FVolumeIndex);
    element(out, in, "name_type", "r");
  }
  element(out, in, "filesize", record.FSize);
  // A named file is allocated while live; what its entry no longer holds,
  // and what the content scan alone found, is not known to be in use.
  if (named) element(out, in, record.FState == VX::rsLive ? "alloc" : "unalloc", "1");
  if (named && record.FEntryNumber != ~std::uint64_t{0}) element(out, in, "inode", record.FEntryNumber);
  if (named) {
    const bool fat = keepsLocalTimes(record.FFileSystem);
    // FAT keeps modification times to 2 s and access dates only.
    timeElement(out, in, "mtime", record.FModifiedUS, !fat, fat ? "2" : nullptr);
    timeElement(out, in, "atime", record.FAccessedUS, !fat, fat ? "86400" : nullptr);
    timeElement(out, in, "crtime", record.FCreatedUS, !fat, nullptr);
  }
  out += "      <byte_runs>\n";
  std::uint64_t fileOffset = 0;
  for (const auto& [offset, length] : record.FByteRuns) {
    out += "        <byte_run file_offset=\"";
    out += number(fileOffset);
    out += "\" img_offset=\"";
    out += number(offset);
    out += "\" len=\"";
    out += number(length);
    out += "\"/>\n";
    fileOffset += length;
  }
  out += "      </byte_runs>\n";
  if (!record.FMd5.empty()) {
    out += "      <hashdigest type=\"md5\">";
    out += record.FMd5;
    out += "</hashdigest>\n";
  }
  if (!record.FSha1.empty()) {
    out += "      <hashdigest type=\"sha1\">";
    out += record.FSha1;
    out += "</hashdigest>\n";
  }
  if (!record.FSha256.empty()) {
    out += "      <hashdigest type=\"sha256\">";
    out += record.FSha256;
    out += "</hashdigest>\n";
  }
  if (!record.FOutputPath.empty()) element(out, in, "vx5:saved_path", record.FOutputPath);
  if (named) {
    element(out, in, "vx5:original_path", record.FOriginalPath);
    out += in;
    out += "<vx5:volume index=\"";
    out += number(record.FVolumeIndex);
    out += "\" label=\"";
    appendXmlEscaped(out, record.FVolumeLabel);
    out += "\"/>\n";
  }
  element(out, in, "vx5:state", stateText(record.FState));
  if (!record.FTypeName.empty()) element(out, in, "vx5:type", record.FTypeName);
  element(out, in, "vx5:saved", record.FOutputPath.empty() ? "false" : "true");
  if (record.FUnreadable) element(out, in, "vx5:unreadable_sectors", "true");
  if (record.FUnconfirmed) element(out, in, "vx5:unconfirmed", "true");
  // Its bytes on the device are ciphertext: listed, not saved.
  if (record.FEncrypted) element(out, in, "vx5:encrypted", "true");
  // A file meant to be written that was not: why, and the path it was meant
  // to have (filename stays the original path, which a carved file lacks).
  if (!record.FUnsaved.empty()) {
    element(out, in, "vx5:unsaved", record.FUnsaved);
    if (!record.FIntendedPath.empty()) element(out, in, "vx5:intended_path", record.FIntendedPath);
  }
  if (record.FRelation != VX::relNone)
    out += std::string(in) + "<vx5:relation kind=\"" + relationText(record.FRelation) + "\">" +
           xmlEscaped(record.FRelatedPath) + "</vx5:relation>\n";
  out += "    </fileobject>\n";
  return out;
}

std::string DfxmlText::end(const ReportEnd& end) {
  std::string out;
  if (FVolumeOpen) out += "  </volume>\n";
  FVolumeOpen = false;
  out += "  <vx5:run>\n";
  element(out, "    ", "vx5:outcome", end.FOutcome);
  if (!end.FOutputFolder.empty()) element(out, "    ", "vx5:output_folder", end.FOutputFolder);
  if (end.FMended.empty()) {
    out += "    <vx5:unreadable>\n";
    for (const VX::UnreadableRange& range : end.FUnreadable)
      out += "      <byte_run img_offset=\"" + number(range.firstSector * end.FBlockSize) + "\" len=\"" +
             number(range.sectorCount * end.FBlockSize) + "\"/>\n";
    out += "    </vx5:unreadable>\n";
  } else {
    element(out, "    ", "vx5:mended", end.FMended);
  }
  out += "  </vx5:run>\n";
  out += "</dfxml>\n";
  return out;
}

}  // namespace CommandLine

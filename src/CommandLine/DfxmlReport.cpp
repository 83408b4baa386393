#include "CommandLine/DfxmlReport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

void element(std::string& out, const char* indent, const char* name, const std::string& text) {
  out += indent;
  out += "<";
  out += name;
  out += ">" + xmlEscaped(text) + "</";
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

std::string xmlEscaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = xmlCharacterLength(text, at);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++at;
      continue;
    }
    switch (text[at]) {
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
  return out;
}

std::string dfxmlReport(const ReportFacts& facts, const std::vector<FoundFileRecord>& records) {
  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<dfxml xmlns=\"http://www.forensicswiki.org/wiki/Category:Digital_Forensics_XML\"\n";
  out += "       xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n";
  out += "       xmlns:vx5=\"urn:x-vx5:recover\"\n";
  out += "       version=\"1.2.0\">\n";
  out += "  <metadata>\n    <dc:type>Recovery Report</dc:type>\n  </metadata>\n";
  out += "  <creator version=\"1.0\">\n";
  element(out, "    ", "program", "vx5-recover");
  element(out, "    ", "version", VX5_VERSION);
  out += "    <execution_environment>\n";
  element(out, "      ", "command_line", facts.FCommandLine);
  element(out, "      ", "start_time", facts.FStartTime);
  out += "    </execution_environment>\n";
  out += "  </creator>\n";
  out += "  <source>\n";
  element(out, "    ", "image_filename", facts.FSource);
  element(out, "    ", "image_size", number(facts.FSourceBytes));
  out += "  </source>\n";
  out += "  <vx5:run>\n";
  element(out, "    ", "vx5:outcome", facts.FOutcome);
  element(out, "    ", "vx5:output_folder", facts.FOutputFolder);
  out += "    <vx5:unreadable>\n";
  for (const VX::UnreadableRange& range : facts.FUnreadable)
    out += "      <byte_run img_offset=\"" + number(range.firstSector * facts.FBlockSize) + "\" len=\"" +
           number(range.sectorCount * facts.FBlockSize) + "\"/>\n";
  out += "    </vx5:unreadable>\n";
  out += "  </vx5:run>\n";
  for (const FoundFileRecord& record : records) {
    out += "  <fileobject>\n";
    element(out, "    ", "filename", record.FOutputPath.empty() ? record.FOriginalPath : record.FOutputPath);
    element(out, "    ", "filesize", number(record.FSize));
    out += "    <byte_runs>\n";
    std::uint64_t fileOffset = 0;
    for (const auto& [offset, length] : record.FByteRuns) {
      out += "      <byte_run file_offset=\"" + number(fileOffset) + "\" img_offset=\"" + number(offset) + "\" len=\"" +
             number(length) + "\"/>\n";
      fileOffset += length;
    }
    out += "    </byte_runs>\n";
    if (!record.FSha256.empty()) out += "    <hashdigest type=\"sha256\">" + record.FSha256 + "</hashdigest>\n";
    if (!record.FOriginalPath.empty()) {
      element(out, "    ", "vx5:original_path", record.FOriginalPath);
      out += "    <vx5:volume index=\"" + number(record.FVolumeIndex) + "\" label=\"" + xmlEscaped(record.FVolumeLabel) +
             "\"/>\n";
    }
    element(out, "    ", "vx5:state", stateText(record.FState));
    if (!record.FTypeName.empty()) element(out, "    ", "vx5:type", record.FTypeName);
    element(out, "    ", "vx5:saved", record.FOutputPath.empty() ? "false" : "true");
    if (record.FRelation != VX::relNone)
      out += std::string("    <vx5:relation kind=\"") + relationText(record.FRelation) + "\">" +
             xmlEscaped(record.FRelatedPath) + "</vx5:relation>\n";
    out += "  </fileobject>\n";
  }
  out += "</dfxml>\n";
  return out;
}

std::string writeReportFile(const std::string& path, const std::string& text) {
  const std::string part = path + ".part";
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return "cannot create " + part + ": " + std::strerror(errno);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int error = written < 0 ? errno : ENOSPC;
      ::close(fd);
      ::unlink(part.c_str());
      return "cannot write " + part + ": " + std::strerror(error);
    }
    done += static_cast<std::size_t>(written);
  }
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(part.c_str());
    return "cannot write " + part + ": " + std::strerror(error);
  }
  if (::rename(part.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(part.c_str());
    return "cannot create " + path + ": " + std::strerror(error);
  }
  return {};
}

}  // namespace CommandLine

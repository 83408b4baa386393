#include "FileInfo/Archives/UnixArchiveParser.h"

#include "Foundation/StringUtils.h"

#include <cstring>
#include <optional>
#include <string>

namespace FileInf {

namespace {

constexpr char globalHeader[] = "!<arch>\n";
constexpr std::uint32_t globalHeaderSize = 8;
constexpr std::uint32_t memberHeaderSize = 60;

std::string field(const std::uint8_t* header, std::size_t offset, std::size_t width) {
  return Utils::trimSpace(std::string(reinterpret_cast<const char*>(header + offset), width));
}

// A header field as a number in `base`: blanks, tabs and NULs trimmed, then
// optional white space, an optional sign and at least one digit up to the
// text's end or a NUL inside it. An empty field is 0. Digits go no further
// than 12 (the widest field), so the value cannot overflow.
std::optional<std::int64_t> number(const std::string& text, int base) {
  const std::string digits = text.substr(0, text.find('\0'));
  if (digits.empty()) return 0;
  std::size_t i = 0;
  while (i < digits.size() && std::strchr(" \t\n\v\f\r", digits[i]) != nullptr) ++i;
  bool negative = false;
  if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) negative = digits[i++] == '-';
  std::int64_t value = 0;
  std::size_t taken = 0;
  for (; i < digits.size(); ++i, ++taken) {
    const int d = digits[i] - '0';
    if (d < 0 || d >= base) return std::nullopt;
    value = value * base + d;
  }
  if (taken == 0) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

UnixArchiveParser::~UnixArchiveParser() = default;

void UnixArchiveParser::reset() {}

ParseResult UnixArchiveParser::doParse() {
  if (std::memcmp(atp<std::uint8_t>(0, globalHeaderSize), globalHeader, globalHeaderSize) != 0)
    return ParseResult::NotMine;
  setFileType(ftAR);

  std::uint64_t offset = globalHeaderSize;
  for (;;) {
    // An archive whose last member ends less than a header before the data's
    // end (the end of a device) is measured to there, not lost.
    const std::uint8_t* header = atpnothrow<std::uint8_t>(offset, memberHeaderSize);
    if (header == nullptr || header[58] != 0x60 || header[59] != 0x0A) break;
    if (field(header, 0, 16) == "debian-binary") setFileType(ftDEB);
    if (!number(field(header, 16, 12), 10) || !number(field(header, 28, 6), 10) ||
        !number(field(header, 34, 6), 10) || !number(field(header, 40, 8), 8))
      break;
    const std::optional<std::int64_t> size = number(field(header, 48, 10), 10);
    // A negative size would move the walk backwards or keep it in place.
    if (!size || *size < 0) break;
    offset += memberHeaderSize + static_cast<std::uint64_t>(*size);
    if (offset % 2 != 0) ++offset;
  }
  setFileSize(offset);
  return offset > globalHeaderSize ? ParseResult::Parsed : ParseResult::NotMine;
}

}  // namespace FileInf

#include "Recovery/TargetNames.h"

#include <array>
#include <cerrno>
#include <string_view>

namespace VXApp {

namespace {

// Longer tails are no extension worth keeping apart when a name is cut.
constexpr std::size_t maxExtensionBytes = 16;

// The length of the well-formed UTF-8 sequence at `at`, 0 when none starts
// there (stray continuation, overlong form, surrogate, past U+10FFFF, cut).
std::size_t sequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (length > text.size() - at) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  return length;
}

bool isRefusedCharacter(unsigned char c) {
  return c < 0x20 || c == 0x7F || std::string_view("?*:\"<>|\\/").find(static_cast<char>(c)) != std::string_view::npos;
}

// Refused characters and bytes of no character become "_".
std::string replaceRefused(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = sequenceLength(name, at);
    if (length == 0 || (length == 1 && isRefusedCharacter(static_cast<unsigned char>(name[at])))) {
      out += '_';
      ++at;
      continue;
    }
    out.append(name, at, length);
    at += length;
  }
  return out;
}

// The first `limit` bytes or fewer, ending at a character's end.
std::string cutAtCharacter(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Windows takes these as devices, whatever follows the first dot.
bool isReservedName(const std::string& name) {
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = asciiUpper(c);
  static constexpr std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
  for (std::string_view reserved : plain)
    if (stem == reserved) return true;
  if (stem.size() < 4 || (stem.compare(0, 3, "COM") != 0 && stem.compare(0, 3, "LPT") != 0)) return false;
  const std::string_view number = std::string_view(stem).substr(3);
  // The superscript digits count as well.
  return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\xC2\xB9" ||
         number == "\xC2\xB2" || number == "\xC2\xB3";
}

void replaceTrailingDotsAndSpaces(std::string& name) {
  for (auto i = name.size(); i > 0 && (name[i - 1] == '.' || name[i - 1] == ' '); --i) name[i - 1] = '_';
}

// Where the extension's dot is, npos when the name has none worth keeping.
std::size_t extensionDot(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || name.size() - dot > maxExtensionBytes + 1) return std::string::npos;
  return dot;
}

std::string safeName(const std::string& name, bool keepExtension) {
  std::string safe = replaceRefused(name);
  if (safe.empty()) safe = "_";
  if (isReservedName(safe)) safe.insert(0, 1, '_');
  if (safe.size() > maxDestinationNameBytes) {
    const std::size_t dot = keepExtension ? extensionDot(safe) : std::string::npos;
    if (dot == std::string::npos) {
      safe = cutAtCharacter(safe, maxDestinationNameBytes);
    } else {
      const std::string extension = safe.substr(dot);
      safe = cutAtCharacter(safe.substr(0, dot), maxDestinationNameBytes - extension.size()) + extension;
    }
  }
  replaceTrailingDotsAndSpaces(safe);
  return safe;
}

}  // namespace

std::string destinationFileName(const std::string& name) { return safeName(name, true); }

std::string destinationFolderName(const std::string& name) { return safeName(name, false); }

std::string numberedFileName(const std::string& name, unsigned number) {
  const std::size_t dot = extensionDot(name);
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string suffix = " (" + std::to_string(number) + ")";
  return cutAtCharacter(base, maxDestinationNameBytes - suffix.size() - extension.size()) + suffix + extension;
}

bool isNameRefusal(int error) { return error == EINVAL || error == ENAMETOOLONG || error == EILSEQ; }

}  // namespace VXApp

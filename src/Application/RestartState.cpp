#include "Application/RestartState.h"

#include <array>
#include <charconv>
#include <set>

namespace Application {

namespace {

constexpr std::string_view prefix = "--restart=";
constexpr std::array<std::string_view, 3> resumablePages = {"Welcome", "TypeBrand", "Device"};

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

std::string encoded(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if (isUnreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Only what encoded writes: unreserved bytes as they are, the rest as %XX.
std::optional<std::string> decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (isUnreserved(c)) {
      out += static_cast<char>(c);
      continue;
    }
    if (c != '%' || text.size() - i < 3) return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

bool hasControlCharacter(std::string_view text) {
  for (const unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

std::optional<unsigned> smallNumber(std::string_view text, unsigned largest) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > largest) return std::nullopt;
  return value;
}

// One field into the state; false when its value is not one it may have.
bool takeField(std::string_view name, const std::string& value, RestartState& state) {
  if (name == "page") {
    for (std::string_view page : resumablePages)
      if (value == page) {
        state.FPage = value;
        return true;
      }
    return false;
  }
  if (name == "categories") {
    state.FCategories = smallNumber(value, 15);
    return state.FCategories.has_value();
  }
  if (name == "fragmented") {
    const std::optional<unsigned> on = smallNumber(value, 1);
    if (on) state.FFragmented = *on == 1;
    return on.has_value();
  }
  if (name == "user") {
    // A user id; the largest, (uid_t)-1, means "no user" to the system.
    state.FUser = smallNumber(value, 0xFFFFFFFEu);
    return state.FUser.has_value();
  }
  if (name == "brand") {
    state.FBrand = value;
    return !value.empty() && value.size() <= restartNameLimit && !hasControlCharacter(value);
  }
  // A path may hold any byte but NUL; a device identifier is a path or a
  // registry path.
  if (name == "device") {
    state.FDevice = value;
    return !value.empty() && value.size() <= restartPathLimit && value.find('\0') == std::string::npos;
  }
  if (name == "destination") {
    state.FDestination = value;
    return !value.empty() && value.front() == '/' && value.size() <= restartPathLimit &&
           value.find('\0') == std::string::npos;
  }
  return false;
}

}  // namespace

std::string restartArgument(const RestartState& state) {
  std::string fields;
  const auto add = [&](std::string_view name, std::string_view value) {
    if (!fields.empty()) fields += '&';
    fields += std::string(name) + "=" + encoded(value);
  };
  if (!state.FPage.empty()) add("page", state.FPage);
  if (state.FCategories) add("categories", std::to_string(*state.FCategories));
  if (state.FFragmented) add("fragmented", *state.FFragmented ? "1" : "0");
  if (!state.FBrand.empty()) add("brand", state.FBrand);
  if (!state.FDevice.empty()) add("device", state.FDevice);
  if (!state.FDestination.empty()) add("destination", state.FDestination);
  if (state.FUser) add("user", std::to_string(*state.FUser));
  return std::string(prefix) + fields;
}

std::optional<RestartState> parseRestartArgument(std::string_view argument) {
  if (!argument.starts_with(prefix) || argument.size() > restartArgumentLimit) return std::nullopt;
  std::string_view rest = argument.substr(prefix.size());
  RestartState state;
  std::set<std::string_view> seen;  // a field given twice is refused
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string_view field = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    if (amp != std::string_view::npos && rest.empty()) return std::nullopt;  // a trailing "&"
    const std::size_t eq = field.find('=');
    if (eq == std::string_view::npos || eq == 0) return std::nullopt;
    const std::string_view name = field.substr(0, eq);
    const std::optional<std::string> value = decoded(field.substr(eq + 1));
    if (!value) return std::nullopt;
    if (!seen.insert(name).second || !takeField(name, *value, state)) return std::nullopt;
  }
  return state;
}

std::optional<RestartState> restartStateFromCommandLine(int argc, const char* const* argv) {
  std::optional<RestartState> found;
  bool any = false;
  for (int i = 1; i < argc && argv && argv[i]; ++i) {
    const std::string_view argument(argv[i]);
    if (!argument.starts_with(prefix)) continue;
    if (any) return std::nullopt;
    any = true;
    found = parseRestartArgument(argument);
  }
  return found;
}

}  // namespace Application

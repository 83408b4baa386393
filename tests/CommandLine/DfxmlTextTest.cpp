#include "CommandLine/DfxmlReport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace DfxmlTextTestFile {

namespace {

// The report's escape as first written, in two passes: the bytes XML
// cannot hold as \xHH (bytesEscaped), then the XML entities. The one-pass
// escape must give the same text for any bytes.
std::string twoPassEscaped(const std::string& text) {
  const std::string escaped = CommandLine::bytesEscaped(text);
  std::string out;
  for (const char c : escaped) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default: out += c;
    }
  }
  return out;
}

TEST(DfxmlTextTest, EscapesNamesAsBytesThenEntities) {
  const struct {
    const char* name;
    std::string text;
    std::string escaped;
  } cases[] = {
      {"plain", "DCIM/IMG_0001.JPG", "DCIM/IMG_0001.JPG"},
      {"entities", "a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
      {"backslash", "a\\x41", "a\\\\x41"},
      {"white space", "a\tb\nc\rd", "a&#9;b&#10;c&#13;d"},
      {"control bytes", std::string("a\x01\x1F", 3) + std::string(1, '\0'), "a\\x01\\x1f\\x00"},
      {"delete is kept", "a\x7F", "a\x7F"},
      {"two-byte UTF-8", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"four-byte UTF-8", "\xF0\x9F\x93\xB7.jpg", "\xF0\x9F\x93\xB7.jpg"},
      {"Latin-1", "caf\xE9", "caf\\xe9"},
      {"truncated sequence", "\xE2\x82", "\\xe2\\x82"},
      {"overlong", "\xC0\xAF", "\\xc0\\xaf"},
      {"surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
      {"not a character", "\xEF\xBF\xBE", "\\xef\\xbf\\xbe"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CommandLine::xmlEscaped(c.text), c.escaped) << c.name;
    EXPECT_EQ(CommandLine::xmlEscaped(c.text), twoPassEscaped(c.text)) << c.name;
  }
  // Names from a damaged disk: any bytes, mostly plain, some high or low.
  std::mt19937 random(20261218);
  const char alphabet[] = {'a', 'Z', '/', ' ', '&', '<', '>', '"', '\'', '\\', '\t', '\n', '\r', '\x01', '\x7F',
                           '\x80', '\xA9', '\xBF', '\xC3', '\xE2', '\xED', '\xEF', '\xF0', '\xF4', '\xFF'};
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 24, '\0');
    for (char& c : text) c = alphabet[random() % sizeof alphabet];
    ASSERT_EQ(CommandLine::xmlEscaped(text), twoPassEscaped(text)) << "round " << round;
  }
}

TEST(DfxmlTextTest, WritesTimesWithTheirFractionOnly) {
  const struct {
    std::uint64_t unixTimeUS;
    bool utc;
    const char* text;
  } cases[] = {
      {1000000, true, "1970-01-01T00:00:01Z"},
      {1234567890ull * 1000000, false, "2009-02-13T23:31:30"},
      {1234567890ull * 1000000 + 500000, true, "2009-02-13T23:31:30.5Z"},
      {1234567890ull * 1000000 + 1, true, "2009-02-13T23:31:30.000001Z"},
      {1234567890ull * 1000000 + 120300, false, "2009-02-13T23:31:30.1203"},
      {315532800ull * 1000000, false, "1980-01-01T00:00:00"},
      {253402300799ull * 1000000, true, "9999-12-31T23:59:59Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandLine::xmlDateTime(c.unixTimeUS, c.utc), c.text) << c.text;
}

}  // namespace

}  // namespace DfxmlTextTestFile

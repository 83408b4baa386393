#include "CommandLine/RecoverLog.h"

#include <gtest/gtest.h>

#include <string>

namespace RecoverLogTestFile {

namespace {

const std::string note(std::size_t left) {
  return " [" + std::to_string(left) + " more bytes: --log FILE or --verbose keeps the whole line]";
}

}  // namespace

// A line is cut at a character's start, never inside a UTF-8 sequence, and
// says how much it left out; a line that fits, or no limit, keeps it whole.
TEST(CutLogLineTest, CutsAtACharactersStartAndSaysHowMuchWasLeft) {
  const std::string twoByte = "\xC3\xA9";       // é
  const std::string fourByte = "\xF0\x9F\x93\xB7";  // a camera
  struct Case {
    const char* name;
    std::string line;
    std::size_t maxBytes;
    std::string expected;
  };
  const Case cases[] = {
      {"fits", "abcdef", 6, "abcdef"},
      {"no limit", std::string(5000, 'x'), 0, std::string(5000, 'x')},
      {"ascii", "abcdefgh", 5, "abcde" + note(3)},
      {"inside a two-byte character", "abcd" + twoByte + "xy", 5, "abcd" + note(4)},
      {"after a two-byte character", "abcd" + twoByte + "xy", 6, "abcd" + twoByte + note(2)},
      {"inside a four-byte character", "ab" + fourByte + "z", 4, "ab" + note(5)},
      {"all continuation bytes", std::string(8, '\x80'), 4, note(8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CommandLine::cutLogLine(c.line, c.maxBytes), c.expected);
  }
}

}  // namespace RecoverLogTestFile

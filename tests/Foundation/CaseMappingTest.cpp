#include "Foundation/CaseMapping.h"
#include "Foundation/CaseTable.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace CaseMappingTestFile {

using Utils::caseTable;
using Utils::caseTablePairs;

TEST(CaseTableTest, HoldsTheUnicode51FoldingRowsInOrder) {
  std::map<char, int> byStatus;
  for (std::size_t i = 0; i < caseTablePairs; ++i) {
    ASSERT_NE(caseTable[i].upper, 0u) << "early terminator at " << i;
    ++byStatus[Utils::caseTableStatus[i]];
    if (i > 0) {
      ASSERT_LE(caseTable[i - 1].upper, caseTable[i].upper) << i;
    }
  }
  EXPECT_EQ(caseTable[caseTablePairs].upper, 0u);
  EXPECT_EQ(byStatus, (std::map<char, int>{{'C', 1007}, {'F', 104}, {'S', 28}, {'T', 1}}));

  // Telling rows, with the data's order kept where a code point has two rows.
  const std::pair<std::uint32_t, std::uint32_t> telling[] = {
      {0x0041, 0x0061}, {0x00B5, 0x03BC}, {0x00DF, 0x0073}, {0x0130, 0x0307}, {0x0130, 0x0069},
      {0x0149, 0x006E}, {0x017F, 0x0073}, {0x0345, 0x03B9}, {0x03C2, 0x03C3}, {0x1E9E, 0x0073},
      {0x1E9E, 0x00DF}, {0x1F88, 0x03B9}, {0x1F88, 0x1F80}, {0x212A, 0x006B}, {0x10427, 0x1044F},
  };
  std::size_t from = 0;
  for (const auto& [upper, lower] : telling) {
    while (from < caseTablePairs && !(caseTable[from].upper == upper && caseTable[from].lower == lower)) ++from;
    EXPECT_LT(from, caseTablePairs) << std::hex << upper << "->" << lower << " missing or out of order";
  }
  EXPECT_EQ(caseTable[caseTablePairs - 1].upper, 0x10427u);
  for (std::size_t i = 0; i < caseTablePairs; ++i)
    EXPECT_FALSE(caseTable[i].upper == 0x0049 && caseTable[i].lower == 0x0131) << "Turkic row included";
}

TEST(CaseTableTest, FirstRowForACodePointWinsInTheMaps) {
  const Utils::CaseMaps maps = Utils::buildCaseMaps();
  EXPECT_EQ(maps.upperToLower.size(), 1111u);
  EXPECT_EQ(maps.lowerToUpper.size(), 1024u);
  const std::pair<std::uint32_t, std::uint32_t> toLower[] = {
      {0x00DF, 0x0073}, {0x0130, 0x0307}, {0x1E9E, 0x0073}, {0x0149, 0x006E}, {0x01F0, 0x030C},
      {0x0390, 0x0301}, {0x1F88, 0x03B9}, {0x00B5, 0x03BC}, {0x03C2, 0x03C3}, {0x017F, 0x0073},
      {0x212A, 0x006B}, {0x2126, 0x03C9}, {0x0049, 0x0069},
  };
  for (const auto& [from, to] : toLower) EXPECT_EQ(maps.upperToLower.at(from), to) << std::hex << from;
  const std::pair<std::uint32_t, std::uint32_t> toUpper[] = {
      {0x03B9, 0x0345}, {0x03BC, 0x00B5}, {0x00DF, 0x1E9E}, {0x0307, 0x0130}, {0x0301, 0x0390},
      {0x0073, 0x0053}, {0x0069, 0x0049}, {0x006B, 0x004B}, {0x00E5, 0x00C5}, {0x03C3, 0x03A3},
      {0x03C9, 0x03A9},
  };
  for (const auto& [from, to] : toUpper) EXPECT_EQ(maps.lowerToUpper.at(from), to) << std::hex << from;
  EXPECT_EQ(maps.lowerToUpper.count(0x0131), 0u);
}

TEST(CaseMappingTest, UnicodeMappingOfWideText) {
  struct Row { std::wstring text, lower, upper; };
  const Row rows[] = {
      {L"STRASSE", L"strasse", L"STRASSE"},
      {L"Stra\u00DFe", L"stra\u0073e", L"STRA\u1E9EE"},  // ß lowers to s; length never changes
      {L"\u03B9\u03BC", L"\u03B9\u03BC", L"\u0345\u00B5"},
      {L"\u0130", L"\u0307", L"\u0130"},
      {L"\U00010400", L"\U00010428", L"\U00010400"},
      {L"09\u4E2D\u0131", L"09\u4E2D\u0131", L"09\u4E2D\u0131"},  // outside the table
      {L"I", L"i", L"I"},                                        // no Turkic dotless i
      {std::wstring(L"a\0B", 3), std::wstring(L"a\0b", 3), std::wstring(L"A\0B", 3)},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(Utils::unicodeLowerCase(r.text), r.lower);
    EXPECT_EQ(Utils::unicodeUpperCase(r.text), r.upper);
    EXPECT_EQ(Utils::isUnicodeLowerCase(r.text), r.text == r.lower);
    EXPECT_EQ(Utils::isUnicodeUpperCase(r.text), r.text == r.upper);
  }
}

TEST(CaseMappingTest, UnicodeMappingOfUtf8Text) {
  struct Row { const char* name; std::string text, lower, upper; bool isLower, isUpper; };
  const Row rows[] = {
      {"Ascii", "aBc", "abc", "ABC", false, false},
      {"Lower", "abc", "abc", "ABC", true, false},
      {"SharpS", "Stra\xC3\x9F" "e", "strase", "STRA\xE1\xBA\x9E" "E", false, false},
      {"Greek", "\xCE\xA3\xCE\xB9", "\xCF\x83\xCE\xB9", "\xCE\xA3\xCD\x85", false, false},
      {"Deseret", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", "\xF0\x90\x90\x80", false, true},
      {"Empty", "", "", "", true, true},
      // Everything from an ill-formed byte on is lost, so neither test holds.
      {"IllFormed", "ab\xFF" "cd", "ab", "AB", false, false},
      {"CutSequence", "x\xE2\x82", "x", "X", false, false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(Utils::unicodeLowerCase(r.text), r.lower) << r.name;
    EXPECT_EQ(Utils::unicodeUpperCase(r.text), r.upper) << r.name;
    EXPECT_EQ(Utils::isUnicodeLowerCase(r.text), r.isLower) << r.name;
    EXPECT_EQ(Utils::isUnicodeUpperCase(r.text), r.isUpper) << r.name;
  }
}

TEST(CaseMappingTest, AsciiAndLocaleMappingTouchOnlyAsciiLetters) {
  struct Row { std::string text, upper, lower; bool ascii, isUpper, isLower; };
  const Row rows[] = {
      {"ABC", "ABC", "abc", true, true, false},
      {"aBc1", "ABC1", "abc1", true, false, false},
      {"", "", "", true, true, true},
      {"AB\n", "AB\n", "ab\n", false, false, false},                // control character
      {"a\xC3\xA9", "A\xC3\xA9", "a\xC3\xA9", false, false, false},  // "aé": only the a changes
      {"x\x7F", "X\x7F", "x\x7F", true, false, true},                // 0x7F counts as ASCII text
      {"@[`{", "@[`{", "@[`{", true, true, true},                    // neighbours of the letters
  };
  for (const auto& r : rows) {
    EXPECT_EQ(Utils::asciiUpperCase(r.text), r.upper) << r.text;
    EXPECT_EQ(Utils::asciiLowerCase(r.text), r.lower) << r.text;
    EXPECT_EQ(Utils::isAsciiText(r.text), r.ascii) << r.text;
    EXPECT_EQ(Utils::isAsciiUpperCase(r.text), r.isUpper) << r.text;
    EXPECT_EQ(Utils::isAsciiLowerCase(r.text), r.isLower) << r.text;
    // Under the C locale (set by the test runner) the locale mapping agrees.
    EXPECT_EQ(Utils::toUpper(r.text), r.upper) << r.text;
    EXPECT_EQ(Utils::toLower(r.text), r.lower) << r.text;
  }
  // Every byte value, the high ones included, goes through without harm.
  std::string all;
  for (int i = 1; i < 256; ++i) all.push_back(static_cast<char>(i));
  EXPECT_EQ(Utils::toUpper(all), Utils::asciiUpperCase(all));
  EXPECT_EQ(Utils::toLower(all), Utils::asciiLowerCase(all));
}

}  // namespace CaseMappingTestFile

#include "Foundation/Regex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RegexTestFile {

namespace {

struct SearchCase {
  const char* FName;
  std::string FPattern;
  bool FCaseSensitive;
  bool FUtf8;
  std::string FText;
  bool FAnswer;
  std::vector<std::string> FSubstrings;
  int FErrorCode;
};

class RegexSearchTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(RegexSearchTest, AnswersWithSubstrings) {
  const auto& c = GetParam();
  Regex::Regex re(c.FPattern, c.FCaseSensitive, c.FUtf8);
  ASSERT_TRUE(re.isValid()) << re.errorText();
  Regex::Match m;
  EXPECT_EQ(re.match(c.FText, m), c.FAnswer);
  EXPECT_EQ(m.matched(), c.FAnswer);
  EXPECT_EQ(m.substrings(), c.FSubstrings);
  EXPECT_EQ(m.errorCode(), c.FErrorCode);
}

const std::string lng = "^[a-z0-9_]+[.]lng$";
const std::string eAcuteUpper = "\xC3\x89";  // É
const std::string eAcuteLower = "\xC3\xA9";  // é

INSTANTIATE_TEST_SUITE_P(Cases, RegexSearchTest, ::testing::Values(
  SearchCase{"CaselessFindsInside", "ABC", false, false, "xabcx", true, {"abc"}, 0},
  SearchCase{"CaseSensitiveMisses", "ABC", true, false, "xabcx", false, {}, 0},
  SearchCase{"LanguageFile", lng, false, true, "en.lng", true, {"en.lng"}, 0},
  SearchCase{"LanguageFileUpper", lng, false, true, "EN.LNG", true, {"EN.LNG"}, 0},
  SearchCase{"LanguageFileAnchored", lng, false, true, "en.lng.bak", false, {}, 0},
  SearchCase{"UnsetGroupIsEmpty", "(a)|(b)", true, false, "b", true, {"b", "", "b"}, 0},
  // With UTF-8 one dot is one character of two bytes; without it, one byte.
  SearchCase{"DotIsCharacterInUtf8", "^.$", true, true, eAcuteLower, true, {eAcuteLower}, 0},
  SearchCase{"DotIsByteWithoutUtf8", "^.$", true, false, eAcuteLower, false, {}, 0},
  // Caseless matching beyond ASCII needs the UTF-8 flag.
  SearchCase{"CaselessNonAsciiUtf8", eAcuteUpper, false, true, "x" + eAcuteLower, true, {eAcuteLower}, 0},
  SearchCase{"CaselessNonAsciiBytes", eAcuteUpper, false, false, eAcuteLower, false, {}, 0},
  // A malformed text in UTF-8 mode is a failed search, not a plain miss.
  SearchCase{"BadUtf8Text", "a", true, true, "a\xC3", false, {}, -10},
  SearchCase{"BadUtf8IgnoredWithoutFlag", "a", true, false, "a\xC3", true, {"a"}, 0}),
  [](const auto& i) { return std::string(i.param.FName); });

TEST(RegexTest, DefaultMatchesEverythingWithOneEmptySubstring) {
  Regex::Regex re;
  ASSERT_TRUE(re.isValid());
  Regex::Match m;
  EXPECT_TRUE(re.match("anything", m));
  EXPECT_EQ(m.substrings(), std::vector<std::string>{""});
  EXPECT_TRUE(re.match("", m));
}

TEST(RegexTest, BadPatternIsInvalidAndRecompileRecovers) {
  Regex::Regex re("a(b", true, false);
  EXPECT_FALSE(re.isValid());
  EXPECT_FALSE(re.errorText().empty());
  EXPECT_NE(re.errorCode(), 0);
  EXPECT_EQ(re.errorOffset(), 3);
  Regex::Match m;
  EXPECT_FALSE(re.match("ab", m));
  EXPECT_TRUE(m.substrings().empty());
  EXPECT_EQ(m.errorCode(), 0);

  EXPECT_TRUE(re.compile("b", true, false));
  EXPECT_TRUE(re.errorText().empty());
  EXPECT_EQ(re.errorCode(), 0);
  EXPECT_TRUE(re.match("ab", m));
  EXPECT_FALSE(re.compile("[", true, false));
  EXPECT_FALSE(re.match("ab", m));
}

TEST(RegexTest, MatchClearsLeftoverResult) {
  Regex::Regex re("(x)(y)", true, false);
  Regex::Match m;
  ASSERT_TRUE(re.match("xy", m));
  ASSERT_EQ(m.substrings().size(), 3u);
  EXPECT_FALSE(re.match("zz", m));
  EXPECT_FALSE(m.matched());
  EXPECT_TRUE(m.substrings().empty());
}

TEST(RegexTest, CopiesCompileAnewWithTheSourceOptions) {
  Regex::Regex source("abc", false, false);
  Regex::Regex copy(source);
  ASSERT_TRUE(source.compile("zzz", true, false));  // the copy must not share the compiled form
  Regex::Match m;
  EXPECT_TRUE(copy.match("ABC", m));
  Regex::Regex assigned;
  assigned = copy;
  EXPECT_TRUE(assigned.match("xAbCx", m));
  EXPECT_EQ(m.substrings(), std::vector<std::string>{"AbC"});
}

TEST(RegexTest, MoreGroupsThanTheOffsetVectorHoldsAnswersTrueUnmatched) {
  std::string pattern;
  for (int i = 0; i < 100; ++i) pattern += "(a)";
  Regex::Regex re(pattern, true, false);
  ASSERT_TRUE(re.isValid());
  Regex::Match m;
  EXPECT_TRUE(re.match(std::string(100, 'a'), m));
  EXPECT_FALSE(m.matched());
  EXPECT_TRUE(m.substrings().empty());
}

}  // namespace

}  // namespace RegexTestFile

#include "Foundation/ReferenceExpansion.h"
#include "Foundation/StringUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace StringUtilsTestFile {

using Strings = std::vector<std::string>;

TEST(StringUtilsTest, Trim) {
  EXPECT_EQ(Utils::trimSpace(std::string(" \tab c\t\0", 8)), "ab c");  // the NUL goes too
  EXPECT_EQ(Utils::trimSpace("   "), "");
  EXPECT_EQ(Utils::trim(std::string("xxaxbxx"), std::string("x")), "axb");
  EXPECT_EQ(Utils::trim(std::string(""), std::string("x")), "");
  EXPECT_EQ(Utils::trim(std::wstring(L"--\u00E9-"), std::wstring(L"-")), L"\u00E9");
  EXPECT_EQ(Utils::trim(std::string("ab"), std::string()), "ab");
}

TEST(StringUtilsTest, Split) {
  struct Row { const char* text; const char* delimiters; const char* trimSet; Strings want; };
  const Row rows[] = {
      {" a, b ,", ",", " ", {"a", "b", ""}},
      {"   ", ",", " ", {}},
      {"a,,b", ",", " ", {"a", "", "b"}},
      {"a;b,c", ",;", "", {"a", "b", "c"}},
      {"abc", ",", "", {"abc"}},
  };
  for (const auto& r : rows) {
    Strings pieces{"kept"};
    Utils::split(r.text, r.delimiters, r.trimSet, pieces);
    Strings want{"kept"};  // appended to, never cleared
    want.insert(want.end(), r.want.begin(), r.want.end());
    EXPECT_EQ(pieces, want) << r.text;
  }
  std::vector<std::wstring> wide;
  Utils::split(L"\u00E9 | b", L"|", L" ", wide);
  EXPECT_EQ(wide, (std::vector<std::wstring>{L"\u00E9", L"b"}));
}

TEST(StringUtilsTest, Tokenize) {
  struct Row { const char* name; std::string text; const char* separators; const char* quotes; const char* escapes;
               bool keepEmpty; bool ok; Strings want; };
  const Row rows[] = {
      {"DropsEmpty", "a,,b", ",", "", "", false, true, {"a", "b"}},
      {"KeepsEmpty", "a,,b", ",", "", "", true, true, {"a", "", "b"}},
      {"TrailingSeparator", "a,", ",", "", "", true, true, {"a", ""}},
      {"LeadingSeparator", ",a", ",", "", "", true, true, {"a"}},
      {"QuotedBlank", "x \"a b\" y", " ", "\"", "", false, true, {"x", "a b", "y"}},
      {"AnyQuoteCloses", "'a b\" c", " ", "'\"", "", false, true, {"a b", "c"}},
      {"QuoteInsidePlainToken", "a\"b c", " ", "\"", "", false, true, {"a\"b", "c"}},
      {"UnterminatedQuote", "x \"a b", " ", "\"", "", false, false, {"x", "a b"}},
      {"EscapedSeparator", "a\\ b c", " ", "", "\\", false, true, {"a b", "c"}},
      {"EscapedQuoteInQuotes", "\"a\\\"b\"", " ", "\"", "\\", false, true, {"a\"b"}},
      {"EscapeAtEnd", "ab c\\", " ", "", "\\", false, false, {"ab"}},
      {"Empty", "", ",", "", "", true, true, {}},
  };
  for (const auto& r : rows) {
    Strings tokens;
    EXPECT_EQ(Utils::tokenize(r.text, tokens, r.separators, r.quotes, r.escapes, r.keepEmpty), r.ok) << r.name;
    EXPECT_EQ(tokens, r.want) << r.name;
  }
  std::vector<std::wstring> wide;
  EXPECT_TRUE(Utils::tokenize(L"\u00E9;\U0001F600;x", wide, L";", L"", L"", false));
  EXPECT_EQ(wide, (std::vector<std::wstring>{L"\u00E9", L"\U0001F600", L"x"}));
}

TEST(StringUtilsTest, SmallTransforms) {
  EXPECT_EQ(Utils::lineBreaksToHtml("a\r\nb\nc\r"), "a<BR>b<BR>c");
  EXPECT_EQ(Utils::lineBreaksToHtml(std::wstring(L"\u00E9\n")), L"\u00E9<BR>");

  struct Row { const char* name; const char* want; };
  const Row rows[] = {
      {"std::basic_string<char, std::char_traits<char>, std::allocator<char> >", "string"},
      {"std::basic_string<wchar_t, std::char_traits<wchar_t>, std::allocator<wchar_t> >", "wstring"},
      {"class Utils::ExtentSet", "ExtentSet"},
      {"struct A::B::C", "C"},
      // ":" clears the word, so a qualified argument after ", " swallows the one before it.
      {"std::vector<Utils::Extent, std::allocator<Utils::Extent> >", "vector<allocator<Extent> >"},
      {"enum ErrorCodes::EResult", "EResult"},
      {"unsigned int", "unsigned int"},
  };
  for (const auto& r : rows) EXPECT_EQ(Utils::simplifyTypeName(r.name), r.want) << r.name;
  EXPECT_EQ(Utils::simplifyTypeName(nullptr), "");
}

TEST(StringUtilsTest, StringAtStaysInsideTheBuffer) {
  const char buffer[] = {'a', 'b', 0, 'c', 'd', 'e'};
  struct Row { std::size_t offset; std::size_t size; const char* want; };
  const Row rows[] = {{0, 6, "ab"}, {3, 6, "cde"}, {3, 5, "cd"}, {2, 6, ""}, {6, 6, ""}, {9, 6, ""}};
  for (const auto& r : rows) EXPECT_EQ(Utils::stringAt(buffer, r.offset, r.size), r.want) << r.offset;

  const wchar_t wide[] = {L'x', L'y', 0, L'z', L'w'};
  EXPECT_EQ(Utils::stringAt(wide, 0, sizeof wide), L"xy");
  EXPECT_EQ(Utils::stringAt(wide, 12, sizeof wide), L"zw");
  EXPECT_EQ(Utils::stringAt(wide, 12, 19), L"z");  // the last unit is not whole
  EXPECT_EQ(Utils::stringAt(wide, 20, sizeof wide), L"");

  char destination[4] = {'?', '?', '?', '?'};
  EXPECT_EQ(Utils::copystring(4, destination, "abcdef"), destination);
  EXPECT_STREQ(destination, "abc");
  Utils::copystring(4, destination, "x");
  EXPECT_STREQ(destination, "x");
  Utils::copystring(0, destination, "zzzz");  // nothing to write into
  EXPECT_STREQ(destination, "x");
}

TEST(ReferenceExpansionTest, ExpandsNestedReferencesInnerFirst) {
  std::vector<std::string> calls;
  const std::map<std::string, std::string> values{{"b", "B"}, {"aBc", "done"}, {"y", "Y"}, {"z", "Z"}, {"sq", "S"}};
  const auto resolver = [&](Utils::EReferenceBracket, const std::string& name) -> const char* {
    calls.push_back(name);
    const auto it = values.find(name);
    return it == values.end() ? nullptr : it->second.c_str();
  };
  struct Row { const char* text; int brackets; const char* want; Strings wantCalls; };
  const Row rows[] = {
      {"$(a$(b)c)", Utils::rbRound, "done", {"b", "aBc"}},
      {"x$(y", Utils::rbRound, "xY", {"y"}},
      {"$[z]", Utils::rbRound, "$[z]", {}},
      {"$[z]", Utils::rbSquare, "Z", {"z"}},
      {"<$(n)>", Utils::rbRound, "<<UNDEF:n>>", {"n"}},
      {"$(y]", Utils::rbRound | Utils::rbCurly, "<UNDEF:y]>", {"y]"}},  // another kind's closer is text
      {"${$[sq]}", Utils::rbCurly | Utils::rbSquare, "<UNDEF:S>", {"sq", "S"}},
      {"cost $5 (x)", Utils::rbRound, "cost $5 (x)", {}},
      {"end$", Utils::rbRound, "end$", {}},
  };
  for (const auto& r : rows) {
    calls.clear();
    EXPECT_EQ(Utils::expandReferences(r.text, resolver, r.brackets), r.want) << r.text;
    EXPECT_EQ(calls, r.wantCalls) << r.text;
  }
}

TEST(ReferenceExpansionTest, DeepNestingIsBoundedNotFatal) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "$(";
  text += "x";
  int calls = 0;
  const auto resolver = [&](Utils::EReferenceBracket, const std::string&) -> const char* {
    ++calls;
    return "v";
  };
  EXPECT_EQ(Utils::expandReferences(text, resolver, Utils::rbRound), "v");
  EXPECT_EQ(calls, 65);  // 64 nested expansions, then the rest is a plain name
}

}  // namespace StringUtilsTestFile

#include "Translation/Token.h"

#include "FakeManager.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace TokenTestFile {

using Translation::Token;
using TranslationTestKit::FakeManager;

namespace {

// A tree as text: L"..." literal, C[...] container, V(...) variable,
// X(...) code, S(...) string reference.
std::string shape(const Token& token) {
  switch (token.kind()) {
    case Token::tkLiteral:
      return "L\"" + static_cast<const Translation::TokenLiteral&>(token).text() + "\"";
    case Token::tkContainer: {
      std::string text = "C[";
      const auto& items = static_cast<const Translation::TokenContainer&>(token).items();
      for (std::size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + shape(*items[i]);
      return text + "]";
    }
    default: {
      const char* const kinds = "  VXS";
      const auto& child = static_cast<const Translation::TokenWithChild&>(token).child();
      return std::string(1, kinds[token.kind()]) + "(" + shape(child) + ")";
    }
  }
}

struct ParseCase {
  const char* FName;
  std::string FText;
  std::string FShape;  // "null" when the text does not parse
};

class TokenParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TokenParseTest, BuildsTheTree) {
  FakeManager manager;
  Translation::Translation& owner = manager.add("en");
  const auto tree = owner.parse(GetParam().FText);
  EXPECT_EQ(tree ? shape(*tree) : "null", GetParam().FShape);
}

std::string nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "$(";
  text += "x";
  for (int i = 0; i < depth; ++i) text += ")";
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TokenParseTest,
    ::testing::Values(ParseCase{"Empty", "", "L\"\""},
                      ParseCase{"Plain", "plain text", "L\"plain text\""},
                      ParseCase{"OnlyAVariable", "$(Name)", "V(L\"Name\")"},
                      ParseCase{"TextAround", "Hi $(Name)!", "C[L\"Hi \",V(L\"Name\"),L\"!\"]"},
                      ParseCase{"EmptyName", "$()", "V(L\"\")"},
                      ParseCase{"DollarAlone", "$", "L\"$\""},
                      ParseCase{"DollarAtTheEnd", "ab$", "L\"ab$\""},
                      ParseCase{"DollarLetter", "$x", "L\"$x\""},
                      ParseCase{"ClosersOutside", "a)b}c]d", "L\"a)b}c]d\""},
                      ParseCase{"DoubleDollar", "$$(a)", "C[L\"$\",V(L\"a\")]"},
                      ParseCase{"Unclosed", "$(a", "null"},
                      ParseCase{"UnclosedCode", "x ${y", "null"},
                      ParseCase{"WrongCloser", "$(a}", "null"},
                      ParseCase{"UnclosedInner", "$[a$(b]", "null"},
                      ParseCase{"CodeEndsAtFirstBrace", "${f({1})}", "C[X(L\"f({1\"),L\")}\"]"},
                      ParseCase{"OtherClosersInside", "$(a]b})", "V(L\"a]b}\")"},
                      ParseCase{"ReferenceByVariable", "$[$(which)]", "S(V(L\"which\"))"},
                      ParseCase{"NameFromVariable", "$(a$(b))", "V(C[L\"a\",V(L\"b\")])"},
                      ParseCase{"CodeWithPlaceholder", "${return $(n) + 1}",
                                "X(C[L\"return \",V(L\"n\"),L\" + 1\"])"},
                      ParseCase{"TooDeep", nested(Token::maxNesting + 1), "null"}),
    [](const auto& info) { return std::string(info.param.FName); });

// The deepest accepted nesting parses to a chain of variables.
TEST(TokenParseDepthTest, DeepestNestingIsAChainOfVariables) {
  FakeManager manager;
  Translation::Translation& owner = manager.add("en");
  const auto tree = owner.parse(nested(Token::maxNesting));
  ASSERT_NE(tree, nullptr);
  const Token* token = tree.get();
  int depth = 0;
  while (token->kind() == Token::tkVariable) {
    token = &static_cast<const Translation::TokenWithChild*>(token)->child();
    ++depth;
  }
  EXPECT_EQ(depth, Token::maxNesting);
}

struct EvaluateCase {
  const char* FName;
  std::string FText;
  std::string FExpected;
};

class TokenEvaluateTest : public ::testing::TestWithParam<EvaluateCase> {};

TEST_P(TokenEvaluateTest, ProducesTheText) {
  TestKit::LogCapture quiet;
  FakeManager manager;
  manager.FGlobals.add("Name", "global");
  manager.FGlobals.add("Product", "VX5");
  Translation::Translation& owner = manager.add("en");
  ASSERT_TRUE(owner.setEntry("Other", "other text"));
  ASSERT_TRUE(owner.setEntry("Quoted", "say \"$(Product)\""));
  Translation::VariableSet vars;
  vars.add("Name", "Ann");
  vars.add("n", 5);
  vars.add("b", "1");
  vars.add("a1", "indirect");
  vars.add("which", "Other");
  vars.add("Count", 21);
  vars.add("Zero", "007");

  const auto tree = owner.parse(GetParam().FText);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->evaluate(vars), GetParam().FExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TokenEvaluateTest,
    ::testing::Values(EvaluateCase{"Literal", "plain", "plain"},
                      EvaluateCase{"CallerBeforeGlobal", "Hi $(Name)!", "Hi Ann!"},
                      EvaluateCase{"GlobalWhenCallerHasNone", "$(Product)", "VX5"},
                      EvaluateCase{"Missing", "[$(Missing)]", "[[UDV:Missing]]"},
                      EvaluateCase{"EmptyName", "$()", "[UDV:]"},
                      EvaluateCase{"NameFromVariable", "$(a$(b))", "indirect"},
                      EvaluateCase{"Reference", "<$[Other]>", "<other text>"},
                      EvaluateCase{"ReferenceByVariable", "$[$(which)]", "other text"},
                      EvaluateCase{"MissingReference", "$[Nope]", "[UDS:Nope]"},
                      EvaluateCase{"Code", "${return 1+1}", "2"},
                      EvaluateCase{"CodeAddsToAVariable", "${return $(n) + 1}", "6"},
                      EvaluateCase{"CodeSeesVarsTable", "${return Vars.Count * 2}", "42"},
                      EvaluateCase{"CodeSeesLocals", "${return Name .. '/' .. Product}", "Ann/VX5"},
                      EvaluateCase{"NumbersStayNumbers", "${return type(Count) .. ' ' .. type(Zero)}",
                                   "number string"},
                      EvaluateCase{"VariableTextUnchanged", "${return $(Zero)}", "007"},
                      EvaluateCase{"NestedCode", "${return ${return 1} + 1}", "2"},
                      EvaluateCase{"ReferenceInCode", "${return $[Quoted] .. '!'}", "say \"VX5\"!"},
                      EvaluateCase{"CodeWithoutReturn", "a${local x = 1}b", "ab"},
                      EvaluateCase{"CodeEndsAtFirstBrace", "${f({1})}", ")}"}),
    [](const auto& info) { return std::string(info.param.FName); });

// A container's items may use up the whole ring of result strings; its own
// text is still whole.
TEST(TokenEvaluateRingTest, ContainerSurvivesTheRingComingRound) {
  FakeManager manager(3);
  Translation::Translation& owner = manager.add("en");
  const auto tree = owner.parse("<$(m1)|$(m2)|$(m3)|$(m4)|$(a$(b$(c)))>");
  ASSERT_NE(tree, nullptr);
  Translation::VariableSet vars;
  EXPECT_EQ(tree->evaluate(vars), "<[UDV:m1]|[UDV:m2]|[UDV:m3]|[UDV:m4]|[UDV:a[UDV:b[UDV:c]]]>");
}

// Code that fails while running renders as the Lua error text.
TEST(TokenEvaluateCodeTest, FailingCodeGivesTheErrorText) {
  TestKit::LogCapture quiet;
  FakeManager manager;
  Translation::Translation& owner = manager.add("en");
  const auto tree = owner.parse("${return nil .. 'x'}");
  ASSERT_NE(tree, nullptr);
  EXPECT_NE(tree->evaluate(Translation::VariableSet()).find("attempt to concatenate a nil value"), std::string::npos);
}

}  // namespace

}  // namespace TokenTestFile

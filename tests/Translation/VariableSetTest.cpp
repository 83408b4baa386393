#include "Translation/VariableSet.h"

#include "Foundation/SystemTime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

namespace VariableSetTestFile {

using Translation::VariableSet;

namespace {

std::string luaOf(const VariableSet& set) {
  std::ostringstream out;
  set.writeLua(out);
  return out.str();
}

TEST(VariableSetTest, AddKeepsTheFirstValueReplaceOverwrites) {
  VariableSet set;
  set.add("Count", 1);
  set.add("Count", 2);
  EXPECT_EQ(set.get("Count"), "1");
  set.replace("Count", 2);
  EXPECT_EQ(set.get("Count"), "2");

  set.add("Flag", true);
  set.add("Minus", -5);
  set.add("Big", std::uint64_t{18446744073709551615ULL});
  set.add("Result", ErrorCodes::resNotFound);
  set.add("Chars", "abc");
  set.replace("Text", "xyz");  // a character string stays text, not a flag
  set.replace("Off", false);
  EXPECT_EQ(set.get("Flag"), "true");
  EXPECT_EQ(set.get("Minus"), "-5");
  EXPECT_EQ(set.get("Big"), "18446744073709551615");
  EXPECT_EQ(set.get("Result"), "resNotFound");
  EXPECT_EQ(set.get("Chars"), "abc");
  EXPECT_EQ(set.get("Text"), "xyz");
  EXPECT_EQ(set.get("Off"), "false");
}

TEST(VariableSetTest, LookupsWalkTheParentChain) {
  auto grandParent = std::make_shared<VariableSet>();
  grandParent->add("Old", "g");
  auto parent = std::make_shared<VariableSet>();
  parent->add("Name", "parent");
  parent->setParent(grandParent);
  VariableSet set;
  set.setParent(parent);
  set.add("Name", "own");

  EXPECT_EQ(set.get("Name"), "own");
  EXPECT_EQ(set.get("Old"), "g");
  EXPECT_TRUE(set.has("Old"));
  EXPECT_FALSE(set.has("None"));
  EXPECT_EQ(set.get("None"), "");

  VariableSet copy = set;  // copies share the parent
  parent->replace("Shared", "yes");
  EXPECT_EQ(copy.get("Shared"), "yes");

  set.clear();
  EXPECT_TRUE(set.empty());
  EXPECT_EQ(set.get("Name"), "parent");

  VariableSet a;
  VariableSet b;
  a.setParent(parent);
  a.add("x", "1");
  b.add("x", "1");
  EXPECT_TRUE(a == b);
  b.replace("x", "2");
  EXPECT_FALSE(a == b);
}

TEST(VariableSetTest, DateTimePartsFromUTC) {
  Utils::SystemTime time;
  time.setUnixTime(1709190309);  // 2024-02-29 07:05:09 UTC, a Thursday
  VariableSet set;
  set.add("StartYear", "kept");
  set.addDateTime("Start", time, false);
  EXPECT_EQ(set.get("StartYear"), "kept");
  EXPECT_EQ(set.get("StartMonth"), "2");
  EXPECT_EQ(set.get("StartDay"), "29");
  EXPECT_EQ(set.get("StartHour"), "7");
  EXPECT_EQ(set.get("StartMinute"), "5");
  EXPECT_EQ(set.get("StartSecond"), "9");
  EXPECT_EQ(set.get("StartWeekDay"), "Thu");
  set.replaceDateTime("Start", time, false);
  EXPECT_EQ(set.get("StartYear"), "2024");
  EXPECT_EQ(set.variables().size(), 7u);
}

struct LuaFormCase {
  const char* FName;
  std::string FVariable;
  std::string FValue;
  std::string FExpected;  // what writeLua writes after the Vars line
};

class VariableSetLuaTest : public ::testing::TestWithParam<LuaFormCase> {};

TEST_P(VariableSetLuaTest, WritesNumeralsBareAndEverythingElseAsEscapedText) {
  const LuaFormCase& c = GetParam();
  VariableSet set;
  set.add(c.FVariable, c.FValue);
  EXPECT_EQ(luaOf(set), "Vars = { }\n" + c.FExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, VariableSetLuaTest,
    ::testing::Values(
        LuaFormCase{"Integer", "n", "12", "local n = 12;\nVars.n = 12;\n"},
        LuaFormCase{"Negative", "n", "-3.5", "local n = -3.5;\nVars.n = -3.5;\n"},
        LuaFormCase{"Zero", "n", "0", "local n = 0;\nVars.n = 0;\n"},
        LuaFormCase{"Exponent", "n", "1e5", "local n = \"1e5\";\nVars.n = \"1e5\";\n"},
        LuaFormCase{"Hex", "n", "0x1F", "local n = \"0x1F\";\nVars.n = \"0x1F\";\n"},
        LuaFormCase{"LeadingZero", "n", "007", "local n = \"007\";\nVars.n = \"007\";\n"},
        LuaFormCase{"TrailingZero", "n", "1.50", "local n = \"1.50\";\nVars.n = \"1.50\";\n"},
        LuaFormCase{"BeyondDouble", "n", "18446744073709551615",
                    "local n = \"18446744073709551615\";\nVars.n = \"18446744073709551615\";\n"},
        LuaFormCase{"LargestExact", "n", "99999999999999", "local n = 99999999999999;\nVars.n = 99999999999999;\n"},
        LuaFormCase{"Infinity", "n", "inf", "local n = \"inf\";\nVars.n = \"inf\";\n"},
        LuaFormCase{"NotANumber", "n", "nan", "local n = \"nan\";\nVars.n = \"nan\";\n"},
        LuaFormCase{"Empty", "n", "", "local n = \"\";\nVars.n = \"\";\n"},
        LuaFormCase{"Trailing", "n", "12a", "local n = \"12a\";\nVars.n = \"12a\";\n"},
        LuaFormCase{"NoExponent", "n", "1e", "local n = \"1e\";\nVars.n = \"1e\";\n"},
        LuaFormCase{"Blank", "n", " ", "local n = \" \";\nVars.n = \" \";\n"},
        LuaFormCase{"LeadingBlank", "n", " 12", "local n = \" 12\";\nVars.n = \" 12\";\n"},
        LuaFormCase{"Quote", "s", "a\"b\\c", "local s = \"a\\\"b\\\\c\";\nVars.s = \"a\\\"b\\\\c\";\n"},
        LuaFormCase{"LineBreaks", "s", "a\r\nb", "local s = \"a\\013\\010b\";\nVars.s = \"a\\013\\010b\";\n"},
        LuaFormCase{"NulBeforeDigit", "s", std::string("\0" "1", 2), "local s = \"\\0001\";\nVars.s = \"\\0001\";\n"},
        LuaFormCase{"Utf8", "s", "\xC3\xBC", "local s = \"\xC3\xBC\";\nVars.s = \"\xC3\xBC\";\n"},
        LuaFormCase{"Keyword", "end", "1", "Vars[\"end\"] = 1;\n"},
        LuaFormCase{"NameWithBlank", "File Name", "x", "Vars[\"File Name\"] = \"x\";\n"},
        LuaFormCase{"NameBreakingOut", "a\"] = 1 os.exit() --", "x",
                    "Vars[\"a\\\"] = 1 os.exit() --\"] = \"x\";\n"},
        LuaFormCase{"NameWithDigitFirst", "1st", "x", "Vars[\"1st\"] = \"x\";\n"}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(VariableSetTest, AnEmptySetWritesOnlyTheTable) { EXPECT_EQ(luaOf(VariableSet()), "Vars = { }\n"); }

}  // namespace

}  // namespace VariableSetTestFile

#include "Configuration/Group.h"
#include "Configuration/Value.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace SettingsTreeTestFile {

namespace {

using Configuration::Group;
using Configuration::Value;

TEST(SettingsTree, PathsCreateOnlyWhereAsked) {
  Group root;
  EXPECT_EQ(root.findValue("Windows/Main/X"), nullptr);
  EXPECT_FALSE(root.hasValue("Windows/Main/X"));
  EXPECT_EQ(root.directChildGroupCount(), 0u);  // the lookups created nothing

  Value* x = root.value("Windows/Main/X");
  EXPECT_EQ(x->type(), Value::vtNone);
  EXPECT_TRUE(root.hasGroup("Windows/Main"));
  EXPECT_EQ(root.findValue("/Windows//Main/X"), x);
  EXPECT_EQ(root.value("Windows/Main/X/"), x);
  EXPECT_EQ(root.value("/a"), root.value("a"));
  EXPECT_TRUE(root.hasGroup(""));
  EXPECT_FALSE(root.removeGroup(""));

  // Groups and values are separate name spaces.
  root.value("Windows")->set(1);
  EXPECT_TRUE(root.hasGroup("Windows"));
  EXPECT_TRUE(root.hasValue("Windows"));

  EXPECT_TRUE(root.removeValue("Windows/Main/X"));
  EXPECT_FALSE(root.removeValue("Windows/Main/X"));
  EXPECT_TRUE(root.removeGroup("Windows/Main"));
  EXPECT_FALSE(root.hasGroup("Windows/Main"));
  EXPECT_EQ(root.directChildGroupPtr(5), nullptr);
  EXPECT_EQ(root.directChildValuePtr(5), nullptr);
}

TEST(SettingsTree, ValueConversions) {
  struct Case {
    const char* FName;
    void (*FSet)(Value&);
    const char* FString;
    int FInteger;
    float FFloat;
  };
  const Case cases[] = {
      {"None", [](Value&) {}, "", 0, 0},
      {"Integer", [](Value& v) { v.set(3); }, "3", 3, 3},
      {"Half", [](Value& v) { v.set(1.5f); }, "1.5", 1, 1.5f},
      {"NegativeTruncates", [](Value& v) { v.set(-2.7f); }, "-2.7", -2, -2.7f},
      {"TenMillion", [](Value& v) { v.set(1e7f); }, "1e+07", 10000000, 1e7f},
      {"HugeFloatSaturates", [](Value& v) { v.set(1e20f); }, "1e+20", INT_MAX, 1e20f},
      {"String42", [](Value& v) { v.set("42"); }, "42", 42, 0},
      {"StringFloatNotParsed", [](Value& v) { v.set("4.5"); }, "4.5", 4, 0},
      {"LeadingDigits", [](Value& v) { v.set("  -12abc"); }, "  -12abc", -12, 0},
      {"NoDigits", [](Value& v) { v.set("abc"); }, "abc", 0, 0},
      {"HugeTextSaturates", [](Value& v) { v.set("99999999999999999999"); }, "99999999999999999999", INT_MAX, 0},
  };
  for (const Case& c : cases) {
    Value value("v");
    value.set(std::string("old"));
    value.clear();
    c.FSet(value);
    EXPECT_EQ(value.asString(), c.FString) << c.FName;
    EXPECT_EQ(value.asInteger(), c.FInteger) << c.FName;
    EXPECT_EQ(value.asFloat(), c.FFloat) << c.FName;
  }
  Value changed("v");
  changed.set("text");
  changed.set(5);
  EXPECT_EQ(changed.asString(), "5");  // a new payload clears the old one
}

}  // namespace

}  // namespace SettingsTreeTestFile

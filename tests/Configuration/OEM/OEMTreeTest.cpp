#include "Configuration/OEM/Configuration.h"
#include "Configuration/OEM/OEMError.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace OEMTreeTestFile {

namespace {

// root (empty name)
//   A
//     B      value X = 1
//     C      value X = 2, value X = 3 (duplicate), value "s/l" (reachable by index)
//   A        (second group of the same name)
//   value X = 0
class OEMTreeTest : public ::testing::Test {
protected:
  void SetUp() override {
    OEM::Group& root = FConfig.root();
    root.addValue("X", Utils::StaticVariant(0));
    root.addGroup("A");
    root.addGroup("A");
    OEM::Group* a = root.group(0);
    a->addGroup("B");
    a->addGroup("C");
    a->group(0)->addValue("X", Utils::StaticVariant(1));
    a->group(1)->addValue("X", Utils::StaticVariant(2));
    a->group(1)->addValue("X", Utils::StaticVariant(3));
    a->group(1)->addValue("s/l", Utils::StaticVariant(4));
  }
  OEM::Configuration FConfig;
};

struct GroupCase {
  const char* FName;
  const char* FFrom;  // start group's path from the root
  const char* FPath;
  const char* FFound;  // the found group's path, or null when the lookup throws
  const char* FError = "";
};

class OEMGroupLookupTest : public OEMTreeTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(OEMGroupLookupTest, FindsOrThrows) {
  const GroupCase& c = GetParam();
  const OEM::Group* from = FConfig.group(c.FFrom);
  TestKit::LogCapture log;
  if (c.FFound) {
    EXPECT_EQ(from->group(c.FPath)->path(), c.FFound);
    EXPECT_TRUE(from->groupExists(c.FPath));
    EXPECT_TRUE(log.messages().empty());
    return;
  }
  try {
    from->group(c.FPath);
    FAIL() << "no throw";
  } catch (const OEM::OEMError& error) {
    EXPECT_STREQ(error.what(), c.FError);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OEMGroupLookupTest,
    ::testing::Values(GroupCase{"EmptyIsSelf", "/A/B", "", "/A/B"},
                      GroupCase{"SlashIsRoot", "/A/B", "/", ""},
                      GroupCase{"FromRoot", "/A/B", "/A/C", "/A/C"},
                      GroupCase{"TrailingSlash", "", "A/B/", "/A/B"},
                      GroupCase{"DoubleSlashRestartsAtRoot", "", "A//A/C", "/A/C"},
                      GroupCase{"DotDotSibling", "/A/B", "../C", "/A/C"},
                      GroupCase{"DotDotParent", "/A/B", "..", "/A"},
                      GroupCase{"DuplicateFirstWins", "", "A", "/A"},
                      GroupCase{"Missing", "", "A/Q", nullptr, "Group 'Q' not found"},
                      GroupCase{"DotDotAboveRoot", "", "..", nullptr, "Group has no parent"},
                      GroupCase{"DotDotAboveRootThenName", "", "../A", nullptr, "Group has no parent"}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST_F(OEMTreeTest, MissingNamesLogOneLineBeforeTheThrow) {
  struct Case {
    const char* FPath;
    const char* FLogged;
    const char* FError;
  };
  const Case cases[] = {
      {"A/Q", "LocalName=Q not found in Path=", "Group 'Q' not found"},
      {"A/B/Y", "PathName=A/B/Y not found in Path=", "Value 'A/B/Y' not found"},
      {"A/Q/X", "LocalName=Q not found in Path=", "Group 'Q' not found"},
      {"", "PathName= not found in Path=", "Value '' not found"},
      {"A/B/", "PathName=A/B/ not found in Path=", "Value 'A/B/' not found"},
  };
  for (const Case& c : cases) {
    TestKit::LogCapture log;
    try {
      if (std::string(c.FError).starts_with("Group"))
        FConfig.group(c.FPath);
      else
        FConfig.value(c.FPath);
      ADD_FAILURE() << c.FPath << ": no throw";
    } catch (const OEM::OEMError& error) {
      EXPECT_STREQ(error.what(), c.FError);
    }
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u) << c.FPath;
    EXPECT_NE(messages[0].find(c.FLogged), std::string::npos) << messages[0];
  }
  // The leaf-naming lookup of a group names only the leaf.
  TestKit::LogCapture log;
  EXPECT_THROW((*FConfig.group("A/B"))("Y"), OEM::OEMError);
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_NE(log.messages()[0].find("VName=Y not found in Path=/A/B"), std::string::npos) << log.messages()[0];
}

TEST_F(OEMTreeTest, ValueLookups) {
  EXPECT_EQ(FConfig("X")->value().getInteger(), 0);
  EXPECT_EQ(FConfig("A/B/X")->value().getInteger(), 1);
  EXPECT_EQ(FConfig("/A/C/X")->value().getInteger(), 2);  // duplicates: the first
  EXPECT_EQ(FConfig("A/C/X")->path(), "/A/C/X");
  EXPECT_FALSE(FConfig.valueExists("A/C/s/l"));           // "/" in a name: index only
  EXPECT_EQ(FConfig.group("A/C")->value(2)->value().getInteger(), 4);
  EXPECT_FALSE(FConfig.valueExists(""));
  EXPECT_FALSE(FConfig.valueExists("A/Q/X"));
  EXPECT_TRUE(FConfig.valueExists("A/B/../C/X"));
  EXPECT_THROW(FConfig.valueExists("../X"), OEM::OEMError);
  EXPECT_THROW(FConfig.groupExists(".."), OEM::OEMError);
}

TEST_F(OEMTreeTest, IndexErrors) {
  const OEM::Group* c = FConfig.group("A/C");
  for (int index : {-1, 3}) {
    TestKit::LogCapture log;
    EXPECT_THROW(c->value(index), OEM::OEMError) << index;
    EXPECT_TRUE(log.messages().empty());
  }
  try {
    c->group(0);
    FAIL();
  } catch (const OEM::OEMError& error) {
    EXPECT_STREQ(error.what(), "Invalid group index");
  }
  try {
    c->value(3);
    FAIL();
  } catch (const OEM::OEMError& error) {
    EXPECT_STREQ(error.what(), "Invalid value index");
  }
  EXPECT_THROW(FConfig.root().parent(), OEM::OEMError);
}

TEST(OEMTree, EmptyConfigurationAnswersNothing) {
  OEM::Configuration config;
  TestKit::LogCapture quiet;
  EXPECT_TRUE(config.groupExists(""));
  EXPECT_FALSE(config.valueExists("Settings/ConfigFile"));
  EXPECT_THROW(config("Settings/ConfigFile"), OEM::OEMError);
}

TEST(OEMTree, CopyAndSortKeepTheTreeWhole) {
  OEM::Group root;
  root.addGroup("b");
  root.addGroup("a");
  root.group("b")->addValue("z", Utils::StaticVariant(1));
  root.group("b")->addValue("y", Utils::StaticVariant(2));
  root.group("b")->addValue("y", Utils::StaticVariant(3));
  OEM::Group copy(root);
  copy.sort();
  EXPECT_EQ(copy.group(0)->name(), "a");
  EXPECT_EQ(copy.group(1)->value(0)->value().getInteger(), 2);  // equal names keep their order
  EXPECT_EQ(copy.group(1)->value(1)->value().getInteger(), 3);
  EXPECT_EQ(copy.group(1)->parent(), &copy);
  EXPECT_EQ(copy.group(1)->value(0)->parent(), copy.group(1));
  EXPECT_EQ(root.group(0)->name(), "b");  // the original is untouched
  root.removeGroup("b");
  EXPECT_EQ(root.groupCount(), 1);
}

}  // namespace

}  // namespace OEMTreeTestFile

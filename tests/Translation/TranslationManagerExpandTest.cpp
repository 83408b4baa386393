// Text expansion through the manager: the current language, fallback to the
// base language and English, the Lua function "expand" and the result ring.

#include "Translation/TranslationManager.h"

#include "LanguageFolder.h"
#include "TestKit/LogCapture.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

namespace TranslationManagerExpandTestFile {

using TranslationTestKit::copyLanguageFolder;
using TranslationTestKit::CountingHandler;

namespace {

// A manager over a copy of the fixture language folder.
class LoadedManager {
public:
  LoadedManager() : FManager(&FHandler) {
    copyLanguageFolder(FFolder);
    EXPECT_TRUE(FManager.startup(FFolder.path(), false));
  }
  Translation::TranslationManager* operator->() { return &FManager; }
  Translation::TranslationManager& operator*() { return FManager; }

  TestKit::TempDir FFolder;
  CountingHandler FHandler;
  Translation::TranslationManager FManager;
};

Translation::VariableSet countOf(int count) {
  Translation::VariableSet vars;
  vars.add("Count", count);
  return vars;
}

struct FallbackCase {
  const char* FName;
  const char* FLanguage;
  bool FChain;
  const char* FID;
  const char* FText;
  bool FHas;
};

void PrintTo(const FallbackCase& c, std::ostream* out) { *out << c.FName; }

class FallbackTest : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(FallbackTest, FindsTheString) {
  const FallbackCase& c = GetParam();
  LoadedManager manager;
  ASSERT_TRUE(manager->setLanguage(c.FLanguage));
  manager->setUseFallbackChain(c.FChain);
  EXPECT_EQ(manager->expand(c.FID, countOf(3)), c.FText);
  EXPECT_EQ(manager->hasString(c.FID), c.FHas);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, FallbackTest,
    ::testing::Values(
        FallbackCase{"OwnString", "pt/br", true, "Found", "3 arquivos encontrados", true},
        FallbackCase{"BaseLanguageOnly", "pt/br", true, "OnlyPortuguese", "Recupera\xC3\xA7\xC3\xA3o", true},
        FallbackCase{"BaseLanguageChainOff", "pt/br", false, "OnlyPortuguese", "[UDS:OnlyPortuguese]", false},
        FallbackCase{"EnglishOnly", "pt/br", true, "OnlyEnglish", "Recover", true},
        FallbackCase{"EnglishOnlyFromGerman", "de", true, "OnlyEnglish", "Recover", true},
        FallbackCase{"EnglishOnlyChainOff", "de", false, "OnlyEnglish", "[UDS:OnlyEnglish]", false},
        FallbackCase{"OtherLanguageOnly", "de", true, "OnlyPortuguese", "[UDS:OnlyPortuguese]", false},
        FallbackCase{"Nowhere", "pt/br", true, "Missing", "[UDS:Missing]", false},
        FallbackCase{"NowhereInEnglish", "en", true, "Missing", "[UDS:Missing]", false},
        FallbackCase{"NestedReferences", "de", true, "FoundTitle", "VX5: 3 Dateien gefunden", true},
        // The English string's references are English strings.
        FallbackCase{"ReferencesOfTheFallback", "pt", true, "FoundTitle", "VX5: 3 files found", true}),
    [](const auto& info) { return std::string(info.param.FName); });

struct ChoiceCase {
  const char* FName;
  std::vector<const char*> FRemoved;
  const char* FRequest;
  bool FResult;
  const char* FCurrent;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.FName; }

class LanguageChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(LanguageChoiceTest, NotifiesOnceAndFallsBackToTheLanguage) {
  const ChoiceCase& c = GetParam();
  LoadedManager manager;
  for (const char* id : c.FRemoved) ASSERT_TRUE(manager->removeTranslation(id));
  ASSERT_TRUE(manager->setLanguage("de"));
  const int before = manager.FHandler.FChanged;
  EXPECT_EQ(manager->setLanguage(c.FRequest), c.FResult);
  EXPECT_EQ(manager.FHandler.FChanged, before + 1);
  EXPECT_EQ(manager->currentLanguage(), c.FCurrent);
  const std::string& appName = manager->expand("AppName", Translation::VariableSet());
  EXPECT_EQ(appName, c.FResult ? "VX5" : "");
  EXPECT_EQ(manager->hasString("AppName"), c.FResult);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, LanguageChoiceTest,
    ::testing::Values(ChoiceCase{"Loaded", {}, "pt/br", true, "pt/br"},
                      ChoiceCase{"CountryNotLoaded", {"pt/br"}, "pt/br", true, "pt"},
                      ChoiceCase{"NotLoaded", {}, "xx", false, ""},
                      ChoiceCase{"NeitherLoaded", {}, "xx/yy", false, ""},
                      ChoiceCase{"Empty", {}, "", false, ""}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(TranslationManagerExpandTest, PreferenceSelectors) {
  LoadedManager manager;
  EXPECT_EQ(manager->expand("AppName", Translation::VariableSet()), "");
  EXPECT_TRUE(manager->setFirstLanguage());
  EXPECT_EQ(manager->currentLanguage(), "de");
  EXPECT_TRUE(manager->setUserLanguage());
  EXPECT_EQ(manager->currentLanguage(), "en");
  EXPECT_TRUE(manager->setSystemLanguage());
  EXPECT_EQ(manager->currentLanguage(), "en");
  ASSERT_TRUE(manager->setLanguage("pt/br"));
  EXPECT_EQ(manager->expandw("OnlyPortuguese", Translation::VariableSet()), L"Recupera\u00E7\u00E3o");

  Translation::TranslationManager empty(nullptr);
  EXPECT_FALSE(empty.setFirstLanguage());
  EXPECT_FALSE(empty.hasString("AppName"));
}

TEST(TranslationManagerExpandTest, FallbackChainFollowsTheCurrentLanguage) {
  struct Step {
    const char* FCurrent;
    const char* FFrom;
    const char* FNext;
  };
  const Step steps[] = {
      {"pt/br", "", "pt/br"}, {"pt/br", "pt/br", "pt"}, {"pt/br", "pt", "en"}, {"pt/br", "en", ""},
      {"pt/br", "de", ""},    {"de", "de", "en"},       {"de", "pt", ""},      {"en", "en", ""},
  };
  LoadedManager manager;
  for (const Step& step : steps) {
    ASSERT_TRUE(manager->setLanguage(step.FCurrent));
    EXPECT_EQ(manager->nextFallbackLanguage(step.FFrom), step.FNext) << step.FCurrent << " / " << step.FFrom;
  }
  EXPECT_FALSE(manager->setLanguage("xx")) << "no such language";
  EXPECT_EQ(manager->nextFallbackLanguage(""), "");
  EXPECT_EQ(manager->nextFallbackLanguage("en"), "");
}

TEST(TranslationManagerExpandTest, RingComesRoundAfter512) {
  Translation::TranslationManager manager(nullptr);
  std::string* first = &manager.getStringFromPool();
  for (int i = 0; i < 511; ++i) EXPECT_NE(&manager.getStringFromPool(), first);
  EXPECT_EQ(&manager.getStringFromPool(), first);
}

TEST(TranslationManagerExpandTest, LuaExpandUsesTheCallersVariables) {
  LoadedManager manager;
  ASSERT_TRUE(manager->setLanguage("en"));
  Translation::Translation& english = *manager->getTranslation("en");
  ASSERT_TRUE(english.setEntry("Shout", "${return shout(\"AppName\")}"));
  // A table is passed as a library table: a brace would end the code token.
  for (const char* call : {"expand()", "expand(nil)", "expand(math)", "expand(true)", "expand(12)", "expand(\"\")"}) {
    ASSERT_TRUE(english.setEntry("Odd", std::string("${return ") + call + "}"));
    EXPECT_EQ(manager->expand("Odd", Translation::VariableSet()), "[UDS:]") << call;
  }
  Translation::VariableSet vars = countOf(4);
  vars.add("Name", "Ann");
  EXPECT_EQ(manager->expand("Summary", vars), "4 files found (VX5)");
  EXPECT_EQ(manager->expand("Greeting", vars), "Hello, Ann!");
  EXPECT_EQ(manager->expand("Shout", vars), "VX5");
}

TEST(TranslationManagerExpandTest, LuaExpandStopsBelowElevenNestedCodeTokens) {
  for (const int levels : {10, 11}) {
    LoadedManager manager;
    ASSERT_TRUE(manager->setLanguage("en"));
    Translation::Translation& english = *manager->getTranslation("en");
    for (int i = 1; i <= levels; ++i) {
      ASSERT_TRUE(english.setEntry("L" + std::to_string(i),
                                   "${return expand(\"L" + std::to_string(i + 1) + "\")}"));
    }
    ASSERT_TRUE(english.setEntry("L" + std::to_string(levels + 1), "end"));
    EXPECT_EQ(manager->expand("L1", Translation::VariableSet()),
              levels == 10 ? "end" : "[Too many recursive lua calls]");
  }
}

TEST(TranslationManagerExpandTest, TextsLongerThanTheRingComeBackWhole) {
  LoadedManager manager;
  ASSERT_TRUE(manager->setLanguage("en"));
  std::string raw;
  std::string expected;
  for (int i = 0; i < 600; ++i) {
    raw += "$(v" + std::to_string(i) + ") ";
    expected += "[UDV:v" + std::to_string(i) + "] ";
  }
  Translation::Translation& english = *manager->getTranslation("en");
  ASSERT_TRUE(english.setEntry("Many", raw));
  ASSERT_TRUE(english.setEntry("ManyFromLua", "<${return expand(\"Many\")}>"));
  EXPECT_EQ(manager->expand("Many", Translation::VariableSet()), expected);
  EXPECT_EQ(manager->expand("ManyFromLua", Translation::VariableSet()), "<" + expected + ">");
}

}  // namespace

}  // namespace TranslationManagerExpandTestFile

// Loading a language folder, adding, removing and writing languages.

#include "Translation/TranslationManager.h"

#include "Foundation/File.h"
#include "Foundation/UnicodeConversion.h"
#include "LanguageFolder.h"
#include "TestKit/LogCapture.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

namespace TranslationManagerTestFile {

using TranslationTestKit::copyFixture;
using TranslationTestKit::copyLanguageFolder;
using TranslationTestKit::CountingHandler;
using TranslationTestKit::languageIDs;

namespace {

std::string text(const char* literal) { return literal; }

void writeText(const TestKit::TempDir& folder, const std::string& name, const std::string& content) {
  folder.writeFile(name, std::vector<std::uint8_t>(content.begin(), content.end()));
}

bool anyMessageHas(const TestKit::LogCapture& log, const std::string& part) {
  const auto messages = log.messages();
  return std::any_of(messages.begin(), messages.end(),
                     [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

std::vector<std::string> errorLines(const TestKit::LogCapture& log) {
  std::vector<std::string> errors;
  for (const std::string& line : log.lines()) {
    if (line.find("(error)") != std::string::npos) errors.push_back(line);
  }
  return errors;
}

struct StartupCase {
  const char* FName;
  std::function<void(const TestKit::TempDir&)> FPrepare;  // null: the folder does not exist
  bool FForce;
  bool FLoaded;
  std::vector<std::string> FIDs;
  const char* FMessage;  // a logged message, or "" for a silent start-up
};

void PrintTo(const StartupCase& c, std::ostream* out) { *out << c.FName; }

class StartupTest : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupTest, LoadsTheFolder) {
  const StartupCase& c = GetParam();
  TestKit::TempDir dir;
  const std::string folder = c.FPrepare ? dir.path() : dir.file("missing");
  if (c.FPrepare) c.FPrepare(dir);
  CountingHandler handler;
  Translation::TranslationManager manager(&handler);
  TestKit::LogCapture log;
  EXPECT_EQ(manager.startup(folder, c.FForce), c.FLoaded);
  EXPECT_EQ(languageIDs(manager), c.FIDs);
  EXPECT_EQ(handler.FLoaded, c.FLoaded ? 1 : 0);
  EXPECT_EQ(manager.path(), c.FLoaded ? Utils::utf8ToWide(folder) : std::wstring());
  EXPECT_EQ(manager.currentLanguage(), "");
  if (*c.FMessage) {
    EXPECT_TRUE(anyMessageHas(log, c.FMessage)) << "expected message: " << c.FMessage;
    EXPECT_FALSE(errorLines(log).empty());
  } else {
    EXPECT_EQ(errorLines(log), std::vector<std::string>());
  }
}

const std::string kBrokenStrings = text(
    "<?xml version=\"1.0\"?><Translation ISOLanguageID=\"fr\" ISOCountryID=\"\" EnglishLanguageName=\"French\""
    " EnglishCountryName=\"\" LocalLanguageName=\"Fran\xC3\xA7" "ais\" LocalCountryName=\"\" WindowsLocaleID=\"0x40c\">"
    "<Strings><String ID=\"Found\" Value=\"$(Count fichiers\"/></Strings></Translation>");

INSTANTIATE_TEST_SUITE_P(
    Folders, StartupTest,
    ::testing::Values(
        StartupCase{"MissingFolderForced", nullptr, true, true, {"en"}, ""},
        StartupCase{"MissingFolder", nullptr, false, false, {}, ""},
        StartupCase{"EmptyFolder", [](const TestKit::TempDir&) {}, false, false, {}, ""},
        StartupCase{"WholeFolder", copyLanguageFolder, false, true, {"de", "en", "pt", "pt/br"}, ""},
        StartupCase{"NameInAnyCase", [](const TestKit::TempDir& d) { copyFixture(d, "de.lng", "De.Lng"); }, false,
                    true, {"de"}, ""},
        StartupCase{"OtherNamesPassedOver",
                    [](const TestKit::TempDir& d) {
                      copyFixture(d, "en.lng");
                      copyFixture(d, "de.lng", "de.lng.bak");
                      copyFixture(d, "de.lng", "de-at.lng");
                      copyFixture(d, "de.lng", "de.lng~");
                      ASSERT_EQ(::mkdir(d.file("x.lng").c_str(), 0700), 0);
                    },
                    false, true, {"en"}, ""},
        StartupCase{"CountryFileUnderLanguageName",
                    [](const TestKit::TempDir& d) {
                      copyFixture(d, "en.lng");
                      copyFixture(d, "pt_br.lng", "pt.lng");
                    },
                    true, false, {}, "File pt.lng contains language ID pt/br - expected pt"},
        StartupCase{"StringsDoNotParse",
                    [](const TestKit::TempDir& d) {
                      copyLanguageFolder(d);
                      writeText(d, "fr.lng", kBrokenStrings);
                    },
                    true, false, {}, "Could not load translation from fr.lng"},
        StartupCase{"NotXMLSkipped",
                    [](const TestKit::TempDir& d) {
                      copyFixture(d, "en.lng");
                      writeText(d, "fr.lng", "<Translation ISOLanguageID=");
                    },
                    false, true, {"en"}, "Could not load XML from fr.lng"},
        StartupCase{"OtherRootSkipped",
                    [](const TestKit::TempDir& d) {
                      copyFixture(d, "en.lng");
                      writeText(d, "fr.lng", "<TranslationSamples/>");
                    },
                    false, true, {"en"}, "Could not read translation info from fr.lng"},
        StartupCase{"SameLanguageTwice",
                    [](const TestKit::TempDir& d) {
                      copyFixture(d, "de.lng");
                      copyFixture(d, "de.lng", "DE.LNG");
                    },
                    false, false, {}, "Duplicate translation ID de"}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(TranslationManagerTest, ForcedEnglishHasNoStrings) {
  TestKit::TempDir dir;
  Translation::TranslationManager manager(nullptr);
  ASSERT_TRUE(manager.startup(dir.file("missing"), true));
  ASSERT_TRUE(manager.setLanguage("en"));
  EXPECT_TRUE(manager.getTranslation("en")->getEntries().empty());
  EXPECT_EQ(manager.expand("AppName", Translation::VariableSet()), "[UDS:AppName]");
}

TEST(TranslationManagerTest, UnopenableFileIsSkipped) {
  TestKit::TempDir dir;
  copyLanguageFolder(dir);
  // A link is listed as a file but never followed by the listing; this one
  // leads nowhere, so opening it fails (also for root).
  ASSERT_EQ(::unlink(dir.file("de.lng").c_str()), 0);
  ASSERT_EQ(::symlink("gone.lng", dir.file("de.lng").c_str()), 0);
  Translation::TranslationManager manager(nullptr);
  TestKit::LogCapture log;
  EXPECT_TRUE(manager.startup(dir.path(), false));
  EXPECT_EQ(languageIDs(manager), (std::vector<std::string>{"en", "pt", "pt/br"}));
  EXPECT_TRUE(anyMessageHas(log, "Could not open de.lng"));
}

TEST(TranslationManagerTest, FolderNameThatIsNotUTF8IsRefused) {
  TestKit::TempDir dir;
  Translation::TranslationManager manager(nullptr);
  EXPECT_FALSE(manager.startup(dir.path() + "/\xFF", true));
  EXPECT_TRUE(languageIDs(manager).empty());
}

TEST(TranslationManagerTest, SecondStartupForgetsTheFirst) {
  TestKit::TempDir first;
  copyLanguageFolder(first);
  TestKit::TempDir second;
  copyFixture(second, "en.lng");
  Translation::TranslationManager manager(nullptr);
  ASSERT_TRUE(manager.startup(first.path(), false));
  manager.globalVariables().add("ShortAppVersion", "5.1");
  ASSERT_TRUE(manager.setLanguage("en"));
  Translation::VariableSet vars;
  vars.add("Name", "Ann");
  ASSERT_EQ(manager.expand("Greeting", vars), "Hello, Ann!");
  ASSERT_EQ(manager.expand("Version", vars), "VX5 5.1");

  TestKit::LogCapture quiet;  // the missing Lua function is logged
  ASSERT_TRUE(manager.startup(second.path(), false));
  EXPECT_EQ(languageIDs(manager), std::vector<std::string>{"en"});
  ASSERT_TRUE(manager.setLanguage("en"));
  EXPECT_EQ(manager.expand("Version", vars), "VX5 [UDV:ShortAppVersion]");
  EXPECT_EQ(manager.expand("Greeting", vars).find("Hello"), std::string::npos);
}

TEST(TranslationManagerTest, AddAndRemoveLanguages) {
  TestKit::TempDir dir;
  copyLanguageFolder(dir);
  CountingHandler handler;
  Translation::TranslationManager manager(&handler);
  ASSERT_TRUE(manager.startup(dir.path(), false));
  TestKit::LogCapture log;
  EXPECT_FALSE(manager.addTranslation(Translation::LanguageInfo("de", "German", "Deutsch")));
  EXPECT_TRUE(anyMessageHas(log, "Translation ID de already exists"));
  EXPECT_TRUE(manager.addTranslation(Translation::LanguageInfo("fr", "French (France)", "Fran\xC3\xA7" "ais")));
  EXPECT_EQ(manager.getTranslation("fr")->info().EnglishLanguageName, "French");

  ASSERT_TRUE(manager.setLanguage("de"));
  EXPECT_FALSE(manager.removeTranslation("xx"));
  EXPECT_TRUE(manager.removeTranslation("de"));
  EXPECT_EQ(manager.currentLanguage(), "en");
  EXPECT_EQ(handler.FChanged, 2);
  EXPECT_TRUE(manager.removeTranslation("en"));
  EXPECT_EQ(manager.currentLanguage(), "");
  EXPECT_EQ(manager.expand("AppName", Translation::VariableSet()), "");
  EXPECT_EQ(languageIDs(manager), (std::vector<std::string>{"fr", "pt", "pt/br"}));
}

TEST(TranslationManagerTest, RemoveStringForgetsItEverywhere) {
  TestKit::TempDir dir;
  copyLanguageFolder(dir);
  Translation::TranslationManager manager(nullptr);
  ASSERT_TRUE(manager.startup(dir.path(), false));
  manager.setDefinitionEnabled(true);
  manager.setSamplingEnabled(true);
  ASSERT_TRUE(manager.setLanguage("pt/br"));
  Translation::VariableSet vars;
  vars.add("Count", 2);
  ASSERT_EQ(manager.expand("Found", vars), "2 arquivos encontrados");
  ASSERT_EQ(manager.sampleCount("Found"), 1u);
  manager.removeString("Found");
  EXPECT_FALSE(manager.definitions().has("Found"));
  EXPECT_EQ(manager.sampleCount("Found"), 0u);
  for (const char* id : {"en", "pt", "pt/br", "de"}) EXPECT_FALSE(manager.getTranslation(id)->hasOwnEntry("Found"));
  EXPECT_FALSE(manager.hasString("Found"));
}

TEST(TranslationManagerTest, SaveTranslationsWritesLoadedAndDeletesOthers) {
  TestKit::TempDir source;
  copyLanguageFolder(source);
  Translation::TranslationManager manager(nullptr);
  ASSERT_TRUE(manager.startup(source.path(), false));
  ASSERT_TRUE(manager.removeTranslation("de"));
  ASSERT_TRUE(manager.getTranslation("pt")->setEntry("New", "Novo $(Count)"));

  TestKit::TempDir target;
  copyFixture(target, "de.lng");
  copyFixture(target, "de.lng", "notes.txt");
  ASSERT_TRUE(manager.saveTranslations(Utils::utf8ToWide(target.path())));
  EXPECT_FALSE(Files::File(target.file("de.lng")).open(false));
  EXPECT_TRUE(Files::File(target.file("notes.txt")).open(false));

  // The written folder loads again with the same strings.
  Translation::TranslationManager reloaded(nullptr);
  ASSERT_TRUE(reloaded.startup(target.path(), false));
  EXPECT_EQ(languageIDs(reloaded), (std::vector<std::string>{"en", "pt", "pt/br"}));
  for (const char* id : {"en", "pt", "pt/br"}) {
    const auto& written = reloaded.getTranslation(id)->getEntries();
    const auto& original = manager.getTranslation(id)->getEntries();
    ASSERT_EQ(written.size(), original.size()) << id;
    for (const auto& [stringID, entry] : original) {
      ASSERT_TRUE(written.count(stringID)) << id << " " << stringID;
      EXPECT_EQ(written.at(stringID)->rawdata(), entry->rawdata());
    }
  }
}

TEST(TranslationManagerTest, SaveTranslationsFailures) {
  Translation::TranslationManager empty(nullptr);
  TestKit::TempDir dir;
  EXPECT_FALSE(empty.saveTranslations(Utils::utf8ToWide(dir.path())));

  Translation::TranslationManager manager(nullptr);
  ASSERT_TRUE(manager.startup(dir.file("missing"), true));
  TestKit::LogCapture quiet;
  EXPECT_FALSE(manager.saveTranslations(Utils::utf8ToWide(dir.file("missing"))));
  // An ID that names no plain file is refused, not turned into a path.
  Translation::LanguageInfo odd("x", "Odd", "Odd");
  odd.ID = std::string("zz\0/../..", 9);
  ASSERT_TRUE(manager.addTranslation(odd));
  copyFixture(dir, "de.lng");
  EXPECT_FALSE(manager.saveTranslations(Utils::utf8ToWide(dir.path())));
  EXPECT_TRUE(Files::File(dir.file("de.lng")).open(false));
}

}  // namespace

}  // namespace TranslationManagerTestFile

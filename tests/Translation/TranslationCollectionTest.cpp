// Collection of string definitions and samples, and the "lng.def" and
// "lng.smp" files.

#include "Translation/TranslationManager.h"

#include "Foundation/File.h"
#include "LanguageFolder.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace TranslationCollectionTestFile {

using TranslationTestKit::copyLanguageFolder;

namespace {

using Sample = std::map<std::string, std::string>;

Translation::VariableSet setOf(const Sample& variables) {
  Translation::VariableSet vars;
  for (const auto& [name, value] : variables) vars.add(name, value);
  return vars;
}

std::vector<Sample> samplesOf(const Translation::TranslationManager& manager, const std::string& id) {
  std::vector<Sample> samples;
  for (std::size_t i = 0; i < manager.sampleCount(id); ++i) samples.push_back(manager.getSample(id, i)->variables());
  EXPECT_EQ(manager.getSample(id, manager.sampleCount(id)), nullptr);
  return samples;
}

class CollectingManager {
public:
  CollectingManager() : FManager(nullptr) {
    copyLanguageFolder(FFolder);
    EXPECT_TRUE(FManager.startup(FFolder.path(), false));
    EXPECT_TRUE(FManager.setLanguage("en"));
  }
  Translation::TranslationManager* operator->() { return &FManager; }

  TestKit::TempDir FFolder;
  Translation::TranslationManager FManager;
};

TEST(TranslationCollectionTest, SamplesKeepTheNewestDistinctSets) {
  const Sample a{{"Count", "1"}};
  const Sample b{{"Count", "2"}};
  const Sample c{{"Count", "3"}};
  CollectingManager manager;
  manager->setSamplingEnabled(true);
  manager->setSamplesPerString(2);
  for (const Sample& sample : {a, b, a, c}) manager->expand("Found", setOf(sample));
  EXPECT_EQ(samplesOf(manager.FManager, "Found"), (std::vector<Sample>{b, c}));

  manager->setSamplesPerString(-5);
  EXPECT_EQ(manager->getSamplesPerString(), 0);
  for (int i = 4; i < 40; ++i) manager->expand("Found", setOf({{"Count", std::to_string(i)}}));
  EXPECT_EQ(manager->sampleCount("Found"), 38u);
}

TEST(TranslationCollectionTest, SamplesFlattenGlobalsAndParents) {
  CollectingManager manager;
  manager->setSamplingEnabled(true);
  manager->expand("AppName", Translation::VariableSet());
  EXPECT_EQ(manager->sampleCount("AppName"), 0u);

  manager->globalVariables().add("ShortAppVersion", "5.1");
  manager->globalVariables().add("Name", "global");
  auto grandparent = std::make_shared<Translation::VariableSet>(setOf({{"Count", "far"}, {"Far", "1"}}));
  auto parent = std::make_shared<Translation::VariableSet>(setOf({{"Count", "near"}, {"Near", "1"}}));
  parent->setParent(grandparent);
  Translation::VariableSet vars = setOf({{"Name", "caller"}, {"Own", "1"}});
  vars.setParent(parent);
  manager->expand("OnlyEnglish", vars);
  manager->expand("AppName", Translation::VariableSet());
  const Sample expected{{"ShortAppVersion", "5.1"}, {"Name", "global"}, {"Count", "far"},
                        {"Far", "1"},               {"Near", "1"},      {"Own", "1"}};
  EXPECT_EQ(samplesOf(manager.FManager, "OnlyEnglish"), std::vector<Sample>{expected});
  EXPECT_EQ(samplesOf(manager.FManager, "AppName"),
            (std::vector<Sample>{{{"ShortAppVersion", "5.1"}, {"Name", "global"}}}));
}

TEST(TranslationCollectionTest, DefinitionsCollectOwnVariableNames) {
  CollectingManager manager;
  manager->globalVariables().add("ShortAppVersion", "5.1");
  manager->expand("Found", setOf({{"Count", "1"}}));
  EXPECT_FALSE(manager->definitions().has("Found"));
  manager->setDefinitionEnabled(true);
  auto parent = std::make_shared<Translation::VariableSet>(setOf({{"Parent", "1"}}));
  Translation::VariableSet vars = setOf({{"Count", "1"}, {"Name", "x"}});
  vars.setParent(parent);
  manager->expand("Found", vars);
  manager->expand("Found", Translation::VariableSet());
  manager->expand("NotAString", Translation::VariableSet());
  ASSERT_TRUE(manager->definitions().has("Found"));
  EXPECT_EQ(manager->definitions().get("Found")->vars(), (std::set<std::string>{"Count", "Name"}));
  EXPECT_TRUE(manager->definitions().has("NotAString"));
  // Strings that the fixture's code asks for are recorded as well.
  manager->expand("Summary", Translation::VariableSet());
  EXPECT_TRUE(manager->definitions().has("AppName"));
}

TEST(TranslationCollectionTest, FilesReadBackInOrder) {
  CollectingManager manager;
  manager->setSamplingEnabled(true);
  manager->setDefinitionEnabled(true);
  const std::vector<Sample> found{{{"Count", "3"}}, {{"Count", "1"}, {"Name", "<\"a&b\">\n"}}, {{"Count", "2"}}};
  for (const Sample& sample : found) manager->expand("Found", setOf(sample));
  manager->expand("AppName", setOf({{"Z", "z"}, {"A", "\xC3\xA4"}}));

  TestKit::TempDir dir;
  Files::File definitions(dir.file("lng.def"));
  Files::File samples(dir.file("lng.smp"));
  ASSERT_TRUE(definitions.create());
  ASSERT_TRUE(samples.create());
  EXPECT_TRUE(manager->saveDefinitions(definitions));
  EXPECT_TRUE(manager->saveSamples(samples));

  Translation::TranslationManager reader(nullptr);
  EXPECT_TRUE(reader.loadDefinitions(definitions));
  EXPECT_TRUE(reader.loadSamples(samples));
  EXPECT_EQ(samplesOf(reader, "Found"), found);
  EXPECT_EQ(samplesOf(reader, "AppName"), (std::vector<Sample>{{{"Z", "z"}, {"A", "\xC3\xA4"}}}));
  std::vector<std::string> ids;
  for (const auto& [id, definition] : reader.definitions().definitions()) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<std::string>{"AppName", "Found"}));
  EXPECT_EQ(reader.definitions().get("Found")->vars(), (std::set<std::string>{"Count", "Name"}));
}

TEST(TranslationCollectionTest, SampleFileRules) {
  struct Case {
    const char* FName;
    const char* FText;
    bool FResult;
    std::vector<Sample> FFound;
  };
  const Case cases[] = {
      {"OtherRoot", "<TranslationDefinition><String ID=\"Found\"><Sample><Variable Name=\"a\" Value=\"1\"/></Sample>"
                    "</String></TranslationDefinition>", false, {}},
      {"NotXML", "<TranslationSamples><String", false, {}},
      {"VariableWithoutValue",
       "<TranslationSamples><String ID=\"Found\"><Sample><Variable Name=\"a\"/><Variable Name=\"b\" Value=\"2\"/>"
       "<Variable Value=\"3\"/><Variable Name=\"b\" Value=\"4\"/></Sample><Sample/></String></TranslationSamples>",
       true, {{{"b", "2"}}}},
      {"StringWithoutID",
       "<TranslationSamples><String ID=\"Found\"><Sample><Variable Name=\"a\" Value=\"1\"/></Sample></String>"
       "<String><Sample><Variable Name=\"a\" Value=\"2\"/></Sample></String></TranslationSamples>",
       false, {{{"a", "1"}}}},
  };
  for (const Case& c : cases) {
    TestKit::TempDir dir;
    Files::File file(dir.writeFile("lng.smp", std::vector<std::uint8_t>(c.FText, c.FText + std::strlen(c.FText))));
    ASSERT_TRUE(file.open(false));
    Translation::TranslationManager manager(nullptr);
    EXPECT_EQ(manager.loadSamples(file), c.FResult) << c.FName;
    EXPECT_EQ(samplesOf(manager, "Found"), c.FFound) << c.FName;
  }
}

TEST(TranslationCollectionTest, FailedWritesAreReported) {
  Translation::TranslationManager manager(nullptr);
  manager.setDefinitionEnabled(true);
  manager.recordUsage("Found", Translation::VariableSet());
  // Opened for reading only: every write fails.
  TestKit::TempDir dir;
  Files::File readOnly(dir.writeFile("lng.def", {}));
  ASSERT_TRUE(readOnly.open(false));
  EXPECT_FALSE(manager.saveDefinitions(readOnly));
  EXPECT_FALSE(manager.saveSamples(readOnly));
}

TEST(TranslationCollectionTest, ExerciseStringsCoversEveryKnownString) {
  CollectingManager manager;
  manager->setSamplingEnabled(true);
  manager->expand("Found", setOf({{"Count", "7"}}));
  manager->setSamplingEnabled(false);
  manager->setDefinitionEnabled(true);
  manager->recordUsage("OnlyDefined", Translation::VariableSet());
  manager->setDefinitionEnabled(false);
  manager->exerciseStrings();
  EXPECT_FALSE(manager->getSamplingEnabled());
  EXPECT_FALSE(manager->getDefinitionEnabled());
  for (const char* id : {"AppName", "Found", "FoundTitle", "OnlyPortuguese", "OnlyBrazil", "OnlyDefined", "Plural"}) {
    EXPECT_TRUE(manager->definitions().has(id)) << id;
  }
  // Found ran with its one sample in every language; strings without samples
  // ran without variables and record none.
  EXPECT_EQ(samplesOf(manager.FManager, "Found"), (std::vector<Sample>{{{"Count", "7"}}}));
  EXPECT_EQ(manager->sampleCount("AppName"), 0u);
  EXPECT_EQ(manager->definitions().get("Found")->vars(), std::set<std::string>{"Count"});
}

}  // namespace

}  // namespace TranslationCollectionTestFile

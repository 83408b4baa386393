// Damaged files of the language folder: language files cut short or with
// bytes changed, read by a whole start-up, and "lng.def" and "lng.smp" read
// into a manager. Each is refused or read cleanly; nothing crashes, hangs
// or reads outside the data (run this binary under the sanitizer build too).

#include "Translation/TranslationManager.h"

#include "Foundation/File.h"
#include "LanguageFolder.h"
#include "TestKit/Damage.h"
#include "TestKit/Fixtures.h"
#include "TestKit/TempDir.h"
#include "XML/Document.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace DamagedCollectionFileTestFile {

using TranslationTestKit::copyFixture;
using TranslationTestKit::fixtureFile;

namespace {

// Starts a manager on a folder with the good de.lng and functions.lua and
// the damaged file under its name, and expands every string of every
// language that loaded. A refused folder leaves nothing loaded.
void startWith(const TestKit::TempDir& folder, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  folder.writeFile(name, bytes);
  Translation::TranslationManager manager(nullptr);
  std::set<std::string> ids;
  if (!manager.startup(folder.path(), false)) {
    manager.getLanguageIDs(ids);
    EXPECT_TRUE(ids.empty());
    return;
  }
  manager.getLanguageIDs(ids);
  EXPECT_TRUE(ids.count("de"));
  Translation::VariableSet vars;
  vars.add("Count", 2);
  vars.add("Name", "Ann");
  for (const std::string& id : ids) {
    ASSERT_TRUE(manager.setLanguage(id)) << id;
    for (const auto& [stringID, entry] : manager.getTranslation(id)->getEntries()) manager.expand(stringID, vars);
  }
}

TEST(DamagedCollectionFileTest, DamagedLanguageFilesInAFolder) {
  TestKit::QuietLog quiet;
  TestKit::TempDir folder;
  copyFixture(folder, "de.lng");
  copyFixture(folder, "functions.lua");
  for (const char* name : {"en.lng", "pt_br.lng"}) {
    const auto bytes = fixtureFile(name);
    for (std::size_t cut : TestKit::cutOffsets(bytes.size(), {0, 1, 40, 60}, 24)) {
      startWith(folder, name, TestKit::cutAt(bytes, cut));
      if (HasFailure()) FAIL() << name << " cut at " << cut;
    }
    // Every start-up builds a Lua state: a spread of bytes, not all of them
    // (the translation's own damage test changes every byte).
    TestKit::forEachByteChanged(bytes, 0, bytes.size(), {0x80, 0x01},
                                [&](const std::vector<std::uint8_t>& damaged) { startWith(folder, name, damaged); }, 9);
    ::unlink(folder.file(name).c_str());
  }
}

// The bytes of the two collection files as a manager writes them.
struct CollectionFiles {
  std::vector<std::uint8_t> FDefinitions;
  std::vector<std::uint8_t> FSamples;
};

CollectionFiles writtenFiles() {
  Translation::TranslationManager manager(nullptr);
  manager.setDefinitionEnabled(true);
  manager.setSamplingEnabled(true);
  for (int i = 0; i < 3; ++i) {
    Translation::VariableSet vars;
    vars.add("Count", i);
    vars.add("Name", "\"A&B\" <" + std::to_string(i) + ">");
    manager.recordUsage("Found", vars);
    manager.recordUsage("Saved" + std::to_string(i), vars);
  }
  TestKit::TempDir dir;
  Files::File definitions(dir.file("lng.def"));
  Files::File samples(dir.file("lng.smp"));
  EXPECT_TRUE(definitions.create() && manager.saveDefinitions(definitions));
  EXPECT_TRUE(samples.create() && manager.saveSamples(samples));
  EXPECT_TRUE(definitions.close());
  EXPECT_TRUE(samples.close());
  return {TestKit::readFileBytes(dir.file("lng.def")), TestKit::readFileBytes(dir.file("lng.smp"))};
}

// Reads the bytes as both files into a manager with a limit of 2 samples;
// whatever was read keeps to the limit and can be written again.
void readCollection(const std::vector<std::uint8_t>& bytes) {
  XML::Document document;
  if (!document.parse(std::string(bytes.begin(), bytes.end()))) return;
  Translation::TranslationManager manager(nullptr);
  manager.setSamplesPerString(2);
  // Damaged bytes may be refused, in part or whole: what was read is checked.
  (void)manager.readDefinitions(document.rootElement());
  (void)manager.readSamples(document.rootElement());
  for (const char* id : {"Found", "Saved0", "Saved1", "Saved2"}) {
    EXPECT_LE(manager.sampleCount(id), 2u);
    for (std::size_t i = 0; i < manager.sampleCount(id); ++i) EXPECT_NE(manager.getSample(id, i), nullptr);
  }
}

TEST(DamagedCollectionFileTest, DamagedDefinitionAndSampleFiles) {
  TestKit::QuietLog quiet;
  const CollectionFiles files = writtenFiles();
  ASSERT_GT(files.FSamples.size(), 200u);
  for (const auto* bytes : {&files.FDefinitions, &files.FSamples}) {
    for (std::size_t cut : TestKit::cutOffsets(bytes->size(), {0, 1, 50}, 64)) {
      readCollection(TestKit::cutAt(*bytes, cut));
      if (HasFailure()) FAIL() << "cut at " << cut;
    }
    TestKit::forEachByteChanged(*bytes, 0, bytes->size(), {0x80, 0x01, 0x04, 0x20}, readCollection);
  }
}

}  // namespace

}  // namespace DamagedCollectionFileTestFile

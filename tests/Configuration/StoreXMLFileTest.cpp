#include "Configuration/Group.h"
#include "Configuration/StoreXMLFile.h"
#include "TestKit/Damage.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LogCapture.h"
#include "TestKit/ScopedEnv.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace StoreXMLFileTestFile {

namespace {

using Configuration::Group;
using Configuration::StoreXMLFile;
using Configuration::Value;

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::unique_ptr<Group> loadFrom(const std::string& path) { return std::unique_ptr<Group>(StoreXMLFile(path).load()); }

TEST(StoreXMLFile, SavedTreeLoadsBackInOrder) {
  TestKit::TempDir dir;
  Group root;
  root.value("Windows/WindowMain/X")->set(120);
  root.value("Windows/WindowMain/Ratio")->set(0.5f);
  root.value("SaveDir")->set("/home/u/Photos & \"more\" <here>");
  root.value("Language")->set("de");
  root.value("Unset");  // type none: not saved
  root.group("Empty");

  const std::string file = dir.file("deep/er/settings.xml");
  ASSERT_TRUE(StoreXMLFile(file).save(root));
  const std::string text = readText(file);
  EXPECT_EQ(text.find("<?xml"), std::string::npos);
  EXPECT_LT(text.find("<Windows"), text.find("<SaveDir"));  // groups before values

  auto loaded = loadFrom(file);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->findValue("Windows/WindowMain/X")->asInteger(), 120);
  EXPECT_EQ(loaded->findValue("Windows/WindowMain/Ratio")->type(), Value::vtFloat);
  EXPECT_EQ(loaded->findValue("Windows/WindowMain/Ratio")->asFloat(), 0.5f);
  EXPECT_EQ(loaded->findValue("SaveDir")->asString(), "/home/u/Photos & \"more\" <here>");
  EXPECT_FALSE(loaded->hasValue("Unset"));
  EXPECT_TRUE(loaded->hasGroup("Empty"));
  ASSERT_EQ(loaded->directChildValueCount(), 2u);
  EXPECT_EQ(loaded->directChildValuePtr(0)->name(), "SaveDir");
  EXPECT_EQ(loaded->directChildValuePtr(1)->name(), "Language");
  EXPECT_EQ(loaded->directChildGroupPtr(0)->name(), "Windows");
}

// A name that is no XML element name would make the whole file unloadable
// at the next start: it is left out, the rest is kept.
TEST(StoreXMLFile, NamesThatAreNoElementNamesAreNotSaved) {
  TestKit::TempDir dir;
  TestKit::LogCapture log;
  Group root;
  root.value("Good")->set(1);
  root.value("")->set(2);
  root.value("9lives")->set(3);
  root.value("Column 01")->set(4);
  root.value(":colon")->set(5);
  root.value("xmlName")->set(6);
  root.value("W\xC3\xA4rme-1.x:y")->set(7);
  ASSERT_TRUE(StoreXMLFile(dir.file("s.xml")).save(root));
  auto loaded = loadFrom(dir.file("s.xml"));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->directChildValueCount(), 3u);
  EXPECT_EQ(loaded->findValue("Good")->asInteger(), 1);
  EXPECT_EQ(loaded->findValue("xmlName")->asInteger(), 6);
  EXPECT_EQ(loaded->findValue("W\xC3\xA4rme-1.x:y")->asInteger(), 7);
}

TEST(StoreXMLFile, ReadsValuesLikeAtoiAndAtof) {
  TestKit::TempDir dir;
  const std::string file = dir.writeFile("s.xml", bytesOf(R"(<Config Type="Group">
  <A Type="Integer" Value="12abc"/><B Type="Integer" Value="abc"/><C Type="Float" Value="abc"/>
  <D Type="Float" Value="2.25"/><G Type="Group"><E Type="Integer" Value="1"/></G>
  <G Type="Group"><F Type="Integer" Value="2"/></G><A Type="String" Value="again"/>
</Config>)"));
  auto loaded = loadFrom(file);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->findValue("A")->asString(), "again");  // a repeated element overwrites
  EXPECT_EQ(loaded->findValue("B")->asInteger(), 0);
  EXPECT_EQ(loaded->findValue("C")->asFloat(), 0.0f);
  EXPECT_EQ(loaded->findValue("D")->asFloat(), 2.25f);
  EXPECT_EQ(loaded->directChildGroupCount(), 1u);  // repeated groups merge
  EXPECT_TRUE(loaded->hasValue("G/E") && loaded->hasValue("G/F"));

  const std::string first = dir.writeFile("i.xml", bytesOf(R"(<Config Type="Group"><A Type="Integer" Value="12abc"/></Config>)"));
  EXPECT_EQ(loadFrom(first)->findValue("A")->asInteger(), 12);
}

TEST(StoreXMLFile, MalformedFilesDoNotLoad) {
  std::string deep = "<Config Type=\"Group\">";
  for (int i = 0; i < 70; ++i) deep += "<G Type=\"Group\">";
  for (int i = 0; i < 70; ++i) deep += "</G>";
  deep += "</Config>";
  const struct {
    const char* FName;
    std::string FText;
  } cases[] = {
      {"MissingValueDeep", R"(<Config Type="Group"><A Type="Group"><B Type="Group"><X Type="Integer"/></B></A></Config>)"},
      {"MissingTypeDeep", R"(<Config Type="Group"><A Type="Group"><B Type="Group"><X Value="1"/></B></A></Config>)"},
      {"UnknownType", R"(<Config Type="Group"><X Type="Bool" Value="1"/></Config>)"},
      {"NoRootElement", "<!-- only a comment -->"},
      {"Empty", ""},
      {"NotWellFormed", R"(<Config Type="Group"><X Type="Integer" Value="1"></Config>)"},
      {"Binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
      {"DeeperThan64", deep},
  };
  TestKit::TempDir dir;
  for (const auto& c : cases) {
    const std::string file = dir.writeFile(std::string(c.FName) + ".xml", bytesOf(c.FText));
    EXPECT_FALSE(loadFrom(file)) << c.FName;
  }
  EXPECT_FALSE(loadFrom(dir.file("missing.xml")));
  EXPECT_FALSE(StoreXMLFile("").load());
}

TEST(StoreXMLFile, TildeIsTheHomeFolder) {
  {
    TestKit::ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(StoreXMLFile("~/.config/vx5/settings.xml").fileName(), "/home/someone//.config/vx5/settings.xml");
    EXPECT_EQ(StoreXMLFile("/etc/~x").fileName(), "/etc/~x");
  }
  TestKit::ScopedEnv noHome("HOME", nullptr);
  EXPECT_EQ(StoreXMLFile("~/s.xml").fileName(), "~/s.xml");
}

TEST(StoreXMLFile, CreateWritesAnEmptyTreeInANewFolder) {
  TestKit::TempDir dir;
  const std::string file = dir.file("a/b/settings.xml");
  ASSERT_TRUE(StoreXMLFile(file).create());
  auto loaded = loadFrom(file);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->directChildGroupCount() + loaded->directChildValueCount(), 0u);
  EXPECT_NE(readText(file).find("<Config Type=\"Group\""), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(file + ".bak"));
  EXPECT_EQ(Configuration::Store::createStore(1, file), nullptr);
  std::unique_ptr<Configuration::Store> store(Configuration::Store::createStore(0, file));
  EXPECT_TRUE(store);
}

// The controller answers an unloadable file with create(): the user's bytes
// move to a backup first, and a second failure never overwrites the first backup.
TEST(StoreXMLFile, AnUnloadableFileSurvivesInABackup) {
  TestKit::TempDir dir;
  const std::string broken = R"(<Config Type="Group"><Windows Type="Group"><X Type="Integer"/></Windows></Config>)";
  const std::string file = dir.writeFile("settings.xml", bytesOf(broken));
  StoreXMLFile store(file);
  ASSERT_FALSE(store.load());
  {
    TestKit::LogCapture log;
    ASSERT_TRUE(store.create());
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("kept it as " + file + ".bak"), std::string::npos) << messages[0];
  }
  EXPECT_EQ(readText(file + ".bak"), broken);
  ASSERT_TRUE(std::unique_ptr<Group>(store.load()));

  dir.writeFile("settings.xml", bytesOf("second broken"));
  TestKit::LogCapture log;
  ASSERT_TRUE(store.create());
  EXPECT_EQ(readText(file + ".bak"), broken);
  EXPECT_EQ(readText(file + ".bak.1"), "second broken");
}

// A save goes to a new file that replaces the old one only when complete:
// a failed save leaves the old settings and no stray file.
TEST(StoreXMLFile, AFailedSaveKeepsTheOldFile) {
  TestKit::TempDir dir;
  const std::string file = dir.file("settings.xml");
  Group root;
  root.value("Language")->set("fr");
  ASSERT_TRUE(StoreXMLFile(file).save(root));
  const std::string before = readText(file);

  // A directory where the new file would be renamed to makes the rename fail.
  const std::string blocked = dir.file("blocked.xml");
  std::filesystem::create_directory(blocked);
  std::filesystem::create_directory(blocked + "/inside");
  EXPECT_FALSE(StoreXMLFile(blocked).save(root));

  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 2u);  // settings.xml and blocked.xml, no temporary file
  EXPECT_EQ(readText(file), before);
}

// Cut and bit-flipped copies of a real settings file load or are refused,
// never crash (run under the sanitizer build too).
TEST(StoreXMLFile, DamagedSettingsFilesAreRefusedCleanly) {
  TestKit::TempDir dir;
  Group root;
  for (int i = 0; i < 4; ++i) root.value("Windows/W" + std::to_string(i) + "/X")->set(i * 10);
  root.value("SaveDir")->set("/home/u/Recovered");
  root.value("Zoom")->set(1.25f);
  const std::string file = dir.file("settings.xml");
  ASSERT_TRUE(StoreXMLFile(file).save(root));
  const auto bytes = TestKit::readFileBytes(file);
  TestKit::QuietLog quiet;
  const std::string damaged = dir.file("damaged.xml");
  for (std::size_t cut : TestKit::cutOffsets(bytes.size(), {0, 1, 10}, 16)) {
    dir.writeFile("damaged.xml", TestKit::cutAt(bytes, cut));
    std::unique_ptr<Group>(StoreXMLFile(damaged).load());
  }
  TestKit::forEachByteChanged(
      bytes, 0, bytes.size(), {0x01, 0x20, 0xFF},
      [&](const std::vector<std::uint8_t>& variant) {
        dir.writeFile("damaged.xml", variant);
        std::unique_ptr<Group>(StoreXMLFile(damaged).load());
      },
      3);
}

}  // namespace

}  // namespace StoreXMLFileTestFile

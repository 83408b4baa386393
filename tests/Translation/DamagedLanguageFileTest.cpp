// A language file cut short or with bytes changed is rejected cleanly or
// loads into a usable translation: no crash, hang or read outside the data
// (run this binary under the sanitizer build too).

#include "Translation/Translation.h"

#include "FakeManager.h"
#include "Foundation/LogDispatcher.h"
#include "TestKit/Fixtures.h"
#include "XML/Document.h"

#include <gtest/gtest.h>

#include <string>

namespace DamagedLanguageFileTestFile {

using TranslationTestKit::FakeManager;

namespace {

struct QuietLog {
  QuietLog() : FLevel(Log::globalLevel) { Log::globalLevel = 5; }
  ~QuietLog() { Log::globalLevel = FLevel; }
  int FLevel;
};

std::string fixtureText() {
  const auto bytes = TestKit::readFileBytes(TestKit::fixturePath("translation/de.lng"));
  return std::string(bytes.begin(), bytes.end());
}

// Loads the text into a translation that already holds one string; answers
// whether the load was accepted. A rejected load keeps the old string.
bool load(const std::string& text) {
  FakeManager manager;
  Translation::Translation translation(manager);
  EXPECT_TRUE(translation.setEntry("Old", "old"));
  XML::Document document;
  const bool loaded = document.parse(text) && translation.loadFromXML(document.rootElement());
  Translation::VariableSet vars;
  vars.add("Count", 2);
  if (!loaded) {
    EXPECT_EQ(translation.expand("Old", vars), "old");
    return false;
  }
  for (const auto& [id, entry] : translation.getEntries()) translation.expand(id, vars);
  return true;
}

TEST(DamagedLanguageFileTest, CutShortIsRejected) {
  QuietLog quiet;
  const std::string text = fixtureText();
  const std::size_t rootEnd = text.rfind('>');
  for (std::size_t cut = 0; cut < text.size(); ++cut) {
    const bool loaded = load(text.substr(0, cut));
    EXPECT_EQ(loaded, cut > rootEnd) << "cut at " << cut;
    if (HasFailure()) return;
  }
}

TEST(DamagedLanguageFileTest, ChangedBytesLoadOrFailCleanly) {
  QuietLog quiet;
  const std::string text = fixtureText();
  for (std::size_t at = 0; at < text.size(); ++at) {
    for (unsigned char mask : {0x80, 0x01, 0x04, 0x20}) {
      std::string damaged = text;
      damaged[at] = static_cast<char>(damaged[at] ^ mask);
      load(damaged);
      if (HasFailure()) {
        ADD_FAILURE() << "byte " << at << " ^ " << int(mask);
        return;
      }
    }
  }
}

}  // namespace

}  // namespace DamagedLanguageFileTestFile

#include "LanguageFolder.h"

#include "TestKit/Fixtures.h"

#include <set>

namespace TranslationTestKit {

std::vector<std::uint8_t> fixtureFile(const std::string& name) {
  return TestKit::readFileBytes(TestKit::fixturePath("translation/" + name));
}

std::string fixtureText(const std::string& name) {
  const auto bytes = fixtureFile(name);
  return std::string(bytes.begin(), bytes.end());
}

void copyFixture(const TestKit::TempDir& folder, const std::string& name, const std::string& as) {
  folder.writeFile(as.empty() ? name : as, fixtureFile(name));
}

void copyLanguageFolder(const TestKit::TempDir& folder) {
  for (const char* name : {"de.lng", "en.lng", "pt.lng", "pt_br.lng", "functions.lua"}) copyFixture(folder, name);
}

std::vector<std::string> languageIDs(const Translation::TranslationManager& manager) {
  std::set<std::string> ids;
  manager.getLanguageIDs(ids);
  return {ids.begin(), ids.end()};
}

}  // namespace TranslationTestKit

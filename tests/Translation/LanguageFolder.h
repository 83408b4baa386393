#pragma once

#include "TestKit/TempDir.h"
#include "Translation/TranslationManager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TranslationTestKit {

// The bytes of a file of the fixture language folder (tests/fixtures/translation).
std::vector<std::uint8_t> fixtureFile(const std::string& name);
std::string fixtureText(const std::string& name);
// Copies fixture files into the folder, each under its name or a new one.
void copyFixture(const TestKit::TempDir& folder, const std::string& name, const std::string& as = std::string());
// The whole fixture language folder: de, en, pt, pt_br and functions.lua.
void copyLanguageFolder(const TestKit::TempDir& folder);

// Counts the manager's notifications.
class CountingHandler : public Translation::TranslationEventHandler {
public:
  void handleTranslationsLoaded() override { ++FLoaded; }
  void handleLanguageChanged() override { ++FChanged; }
  int FLoaded = 0;
  int FChanged = 0;
};

std::vector<std::string> languageIDs(const Translation::TranslationManager& manager);

}  // namespace TranslationTestKit

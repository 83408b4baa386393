#pragma once

#include "Translation/Lua/LUAVM.h"
#include "Translation/Translation.h"
#include "Translation/TranslationServices.h"
#include "Translation/VariableSet.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace TranslationTestKit {

// Stands in for the translation manager: a result ring of a chosen size, the
// global variables, a real Lua host for code, a fixed fallback chain and the
// loaded translations by ID.
class FakeManager : public Translation::TranslationServices {
public:
  explicit FakeManager(std::size_t ringSize = 512);
  ~FakeManager() override;

  std::string& getStringFromPool() override;
  Translation::VariableSet& globalVariables() override { return FGlobals; }
  const std::string& runCode(const std::string& code, const Translation::VariableSet& vars) override;
  void recordUsage(const std::string& id, const Translation::VariableSet&) override { FUsage.push_back(id); }
  bool getUseFallbackChain() const override { return FUseFallbackChain; }
  std::string nextFallbackLanguage(const std::string& languageID) const override;
  bool hasTranslation(const std::string& languageID) const override { return FTranslations.count(languageID) != 0; }
  Translation::Translation* getTranslation(const std::string& languageID) const override;

  // A translation loaded from language-file text; fails the test when the
  // text does not load.
  Translation::Translation& load(const std::string& xml);
  // An empty translation for a language record (ID = code, no country).
  Translation::Translation& add(const std::string& id, const std::string& parentID = std::string());

  LUA::LUAVM FLua;
  Translation::VariableSet FGlobals;
  bool FUseFallbackChain = false;
  std::vector<std::string> FChain;  // the fallback chain, first element first
  std::vector<std::string> FUsage;

private:
  std::vector<std::string> FRing;
  std::size_t FRingIndex = 0;
  std::map<std::string, std::unique_ptr<Translation::Translation>> FTranslations;
};

// A language file's text: root attributes for ID "id" (language, optional
// "/country") and the given "String" elements.
std::string languageFile(const std::string& id, const std::vector<std::pair<std::string, std::string>>& strings,
                         const std::string& extraAttributes = std::string());

}  // namespace TranslationTestKit

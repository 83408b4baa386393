#include "FakeManager.h"

#include "Translation/CodeChunk.h"
#include "XML/Document.h"

#include <gtest/gtest.h>

namespace TranslationTestKit {

namespace {

std::string escapedAttribute(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

FakeManager::FakeManager(std::size_t ringSize) : FRing(ringSize) {}

FakeManager::~FakeManager() = default;

std::string& FakeManager::getStringFromPool() {
  FRingIndex = (FRingIndex + 1) % FRing.size();
  return FRing[FRingIndex];
}

const std::string& FakeManager::runCode(const std::string& code, const Translation::VariableSet& vars) {
  std::string result;
  // As the real manager: a failure's message becomes the text.
  (void)FLua.oneShotFunction(Translation::luaCodeChunk(FGlobals, vars, code), result);
  std::string& out = getStringFromPool();
  out = result;
  return out;
}

std::string FakeManager::nextFallbackLanguage(const std::string& languageID) const {
  if (languageID.empty()) return FChain.empty() ? std::string() : FChain.front();
  for (std::size_t i = 0; i + 1 < FChain.size(); ++i) {
    if (FChain[i] == languageID) return FChain[i + 1];
  }
  return std::string();
}

Translation::Translation* FakeManager::getTranslation(const std::string& languageID) const {
  const auto found = FTranslations.find(languageID);
  return found == FTranslations.end() ? nullptr : found->second.get();
}

Translation::Translation& FakeManager::load(const std::string& xml) {
  XML::Document document;
  EXPECT_TRUE(document.parse(xml)) << document.errorText();
  auto translation = std::make_unique<Translation::Translation>(*this);
  EXPECT_TRUE(translation->loadFromXML(document.rootElement())) << xml;
  const std::string id = translation->info().ID;
  Translation::Translation& added = *translation;
  FTranslations[id] = std::move(translation);
  return added;
}

Translation::Translation& FakeManager::add(const std::string& id, const std::string& parentID) {
  Translation::LanguageInfo info(id, "Language", "Language");
  info.ParentID = parentID;
  auto translation = std::make_unique<Translation::Translation>(*this, info);
  Translation::Translation& added = *translation;
  FTranslations[id] = std::move(translation);
  return added;
}

std::string languageFile(const std::string& id, const std::vector<std::pair<std::string, std::string>>& strings,
                         const std::string& extraAttributes) {
  const std::size_t slash = id.find('/');
  const std::string language = id.substr(0, slash);
  const std::string country = slash == std::string::npos ? std::string() : id.substr(slash + 1);
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<Translation ISOLanguageID=\"" +
                     language + "\" ISOCountryID=\"" + country +
                     "\" EnglishLanguageName=\"Lang\" EnglishCountryName=\"\" LocalLanguageName=\"Lang\""
                     " LocalCountryName=\"\" WindowsLocaleID=\"0x0\"" +
                     extraAttributes + ">\n<Strings>\n";
  for (const auto& [stringID, value] : strings)
    text += "<String ID=\"" + escapedAttribute(stringID) + "\" Value=\"" + escapedAttribute(value) + "\"/>\n";
  return text + "</Strings>\n</Translation>\n";
}

}  // namespace TranslationTestKit

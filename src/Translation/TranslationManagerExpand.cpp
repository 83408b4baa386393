// Text expansion, language choice and the code runner of the translation
// manager.

#include "Translation/TranslationManager.h"

#include "Foundation/UnicodeConversion.h"
#include "Translation/CodeChunk.h"

namespace Translation {

namespace {

const std::string kTooManyLuaCalls = "[Too many recursive lua calls]";

// The next element of a fallback chain: "pt/br" -> "pt" -> "en" -> "".
std::string fallbackStep(const std::string& id) {
  const std::size_t cut = id.find_first_of("/_");
  if (cut != std::string::npos) return id.substr(0, cut);
  if (id == "en") return std::string();
  return "en";
}

// Keeps a code token's variables on the call stack while its code runs.
class CodeCallEntry {
public:
  CodeCallEntry(std::list<VariableSet>& stack, const VariableSet& vars) : FStack(stack) { FStack.push_back(vars); }
  ~CodeCallEntry() { FStack.pop_back(); }
  CodeCallEntry(const CodeCallEntry&) = delete;
  CodeCallEntry& operator=(const CodeCallEntry&) = delete;

private:
  std::list<VariableSet>& FStack;
};

}  // namespace

Translation* TranslationManager::fallbackWith(const std::string& languageID, const std::string& id) const {
  Translation* translation = getTranslation(languageID);
  return translation && translation->hasEntry(id) ? translation : nullptr;
}

const std::string& TranslationManager::expand(const std::string& id, const VariableSet& vars) {
  if (!FCurrentTranslation) return FEmptyText;
  // Held here so that the language stays alive for the whole expansion.
  const std::shared_ptr<Translation> current = FCurrentTranslation;
  if (current->hasEntry(id) || !FUseFallbackChain) return current->expand(id, vars);
  const std::string& base = current->info().ISOLanguageID;
  Translation* fallback = base != FCurrentLanguage ? fallbackWith(base, id) : nullptr;
  if (!fallback && base != "en") fallback = fallbackWith("en", id);
  if (!fallback) return current->expand(id, vars);
  // The collections learn of the request in the language that was asked.
  if (FDefinitionEnabled || FSamplingEnabled) current->expand(id, vars);
  return fallback->expand(id, vars);
}

std::wstring TranslationManager::expandw(const std::string& id, const VariableSet& vars) {
  return Utils::utf8ToWide(expand(id, vars));
}

bool TranslationManager::hasString(const std::string& id) const {
  if (!FCurrentTranslation) return false;
  if (FCurrentTranslation->hasEntry(id)) return true;
  if (!FUseFallbackChain) return false;
  const std::string& base = FCurrentTranslation->info().ISOLanguageID;
  return (base != FCurrentLanguage && fallbackWith(base, id)) || (base != "en" && fallbackWith("en", id));
}

bool TranslationManager::hasTranslation(const std::string& languageID) const {
  return FTranslations.count(languageID) != 0;
}

Translation* TranslationManager::getTranslation(const std::string& languageID) const {
  const auto found = FTranslations.find(languageID);
  return found == FTranslations.end() ? nullptr : found->second.get();
}

void TranslationManager::getLanguageIDs(std::set<std::string>& ids) const {
  ids.clear();
  for (const auto& [id, translation] : FTranslations) ids.insert(id);
}

bool TranslationManager::setLanguage(const std::string& id) {
  std::string wanted = id;  // may name FCurrentLanguage itself
  for (;;) {
    const auto found = FTranslations.find(wanted);
    if (found != FTranslations.end()) {
      FCurrentTranslation = found->second;
      FCurrentLanguage = wanted;
      notifyLanguageChanged();
      return true;
    }
    const std::size_t slash = wanted.find('/');
    if (slash == std::string::npos) break;
    wanted.resize(slash);
  }
  FCurrentTranslation.reset();
  FCurrentLanguage.clear();
  notifyLanguageChanged();
  return false;
}

bool TranslationManager::setFirstLanguage() {
  if (FTranslations.empty()) return false;
  return setLanguage(FTranslations.begin()->first);
}

void TranslationManager::notifyLanguageChanged() {
  if (FEventHandler) FEventHandler->handleLanguageChanged();
}

std::string TranslationManager::nextFallbackLanguage(const std::string& languageID) const {
  if (languageID.empty()) return FCurrentLanguage;
  // Every step is shorter or "en", then "": the walk ends.
  for (std::string element = FCurrentLanguage; !element.empty(); element = fallbackStep(element)) {
    if (element == languageID) return fallbackStep(element);
  }
  return std::string();
}

std::string& TranslationManager::getStringFromPool() {
  ++FStringPoolIndex;
  return FStringPool[FStringPoolIndex % FStringPool.size()];
}

const std::string& TranslationManager::runCode(const std::string& code, const VariableSet& vars) {
  const std::string chunk = luaCodeChunk(FGlobalVariables, vars, code);
  std::string result;
  {
    const CodeCallEntry onStack(FCodeCallStack, vars);
    // A failure is logged by the VM, and its message becomes the text: the
    // label then shows the fault instead of going blank.
    (void)FLua.oneShotFunction(chunk, result);
  }
  // Taken only now: the code's own expansions hand out ring strings, and one
  // taken before could have come round again and been overwritten.
  std::string& text = getStringFromPool();
  text = std::move(result);
  return text;
}

LUA::LUAArgument TranslationManager::call(const std::vector<LUA::LUAArgument>& arguments) {
  if (FCodeCallStack.size() > maxCodeNesting) return LUA::LUAArgument::fromString(kTooManyLuaCalls);
  std::string id;
  if (!arguments.empty() && arguments.front().FType == LUA::LUAArgument::typeString) id = arguments.front().FString;
  const VariableSet& vars = FCodeCallStack.empty() ? FNoVariables : FCodeCallStack.back();
  return LUA::LUAArgument::fromString(expand(id, vars));
}

}  // namespace Translation

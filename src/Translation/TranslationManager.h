#pragma once

#include "Foundation/ObjectLogger.h"
#include "Translation/Lua/LUACallback.h"
#include "Translation/Lua/LUAVM.h"
#include "Translation/Translation.h"
#include "Translation/TranslationDefinition.h"
#include "Translation/TranslationServices.h"
#include "Translation/VariableSet.h"

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Files {
class File;
}

namespace Translation {

// Told by the translation manager when its languages were loaded and when the
// current language changed. Implemented by the application controller, which
// outlives the manager.
class TranslationEventHandler {
public:
  virtual ~TranslationEventHandler() = default;
  virtual void handleTranslationsLoaded() = 0;
  virtual void handleLanguageChanged() = 0;
};

// Turns a string ID and variables into the current language's text, with
// fallback to the language's base language and to English. Owns every
// language loaded from the language folder ("xx.lng" or "xx_yy.lng"), the
// global variables, the Lua host holding the folder's "functions.lua" (which
// can call back as the Lua function "expand"), the collected string
// definitions and samples, and a ring of 512 result strings.
//
// Texts come back as references into tokens, variable sets, fixed texts or
// the ring; a ring text stays valid for 512 further hand-outs (or until the
// next start-up): callers copy what they keep. Missing strings and variables
// render as "[UDS:id]" and "[UDV:name]", never as a failure. Language files
// are only read; damaged ones are skipped or refused with a log line, never
// a crash. GUI thread only: no locks.
class TranslationManager : public LUA::LUACallback, public TranslationServices {
public:
  static constexpr std::size_t stringPoolSize = 512;
  // Code tokens running inside each other beyond which the Lua function
  // "expand" answers "[Too many recursive lua calls]".
  static constexpr std::size_t maxCodeNesting = 10;

  explicit TranslationManager(TranslationEventHandler* handler);
  ~TranslationManager() override;
  TranslationManager(const TranslationManager&) = delete;
  TranslationManager& operator=(const TranslationManager&) = delete;

  // Loads every language file of the folder, after forgetting the languages,
  // global variables, Lua functions and samples of an earlier start-up. A
  // file whose language ID differs from its name, whose strings do not load
  // or whose ID is loaded already fails the whole start-up; unreadable files
  // are skipped with a log line. With `force`, a folder without languages
  // gives the built-in English without strings. Leaves no language current.
  [[nodiscard]] bool startup(const std::wstring& folder, bool force);
  // A folder name that is not UTF-8 is refused (false, manager reset).
  [[nodiscard]] bool startup(const std::string& folder, bool force);
  const std::wstring& path() const { return FPath; }

  // An empty language; false, logged, when its ID is loaded already.
  [[nodiscard]] bool addTranslation(const LanguageInfo& info);
  // Removing the current language selects "en".
  [[nodiscard]] bool removeTranslation(const std::string& id);
  // Forgets the ID's definition, samples and entries.
  void removeString(const std::string& id);
  // Writes every loaded language as folder/ID.lng ("/" written as "_"), then
  // deletes the folder's other language files. False when a language cannot
  // be written or a file cannot be written or deleted.
  [[nodiscard]] bool saveTranslations(const std::wstring& folder);

  // Text expansion and language choice.
  const std::string& expand(const std::string& id, const VariableSet& vars);
  std::wstring expandw(const std::string& id, const VariableSet& vars);
  bool hasString(const std::string& id) const;
  bool hasTranslation(const std::string& languageID) const override;
  Translation* getTranslation(const std::string& languageID) const override;
  void getLanguageIDs(std::set<std::string>& ids) const;
  const std::string& currentLanguage() const { return FCurrentLanguage; }
  // A language not loaded falls back to the part before "/"; a failed
  // choice leaves no language current. Notifies the handler once either way.
  [[nodiscard]] bool setLanguage(const std::string& id);
  // The platform's languages are not consulted: both select "en".
  [[nodiscard]] bool setUserLanguage() { return setLanguage("en"); }
  [[nodiscard]] bool setSystemLanguage() { return setLanguage("en"); }
  // The loaded ID that sorts first.
  [[nodiscard]] bool setFirstLanguage();
  // The chain from the current language: "pt/br" -> "pt" -> "en" -> "".
  std::string nextFallbackLanguage(const std::string& languageID) const override;
  bool getUseFallbackChain() const override { return FUseFallbackChain; }
  void setUseFallbackChain(bool use) { FUseFallbackChain = use; }
  VariableSet& globalVariables() override { return FGlobalVariables; }
  std::string& getStringFromPool() override;
  const std::string& runCode(const std::string& code, const VariableSet& vars) override;
  // The Lua function "expand": the first argument's text as ID (a number,
  // nil, a table or no argument ask for the empty ID), expanded with the
  // variables of the innermost running code token.
  LUA::LUAArgument call(const std::vector<LUA::LUAArgument>& arguments) override;

  // Collection of definitions and samples, both off by default.
  bool getDefinitionEnabled() const { return FDefinitionEnabled; }
  void setDefinitionEnabled(bool enabled) { FDefinitionEnabled = enabled; }
  bool getSamplingEnabled() const { return FSamplingEnabled; }
  void setSamplingEnabled(bool enabled) { FSamplingEnabled = enabled; }
  // Negative values store 0 (no limit).
  void setSamplesPerString(std::int32_t count) { FSamplesPerString = count < 0 ? 0 : count; }
  std::int32_t getSamplesPerString() const { return FSamplesPerString; }
  void recordUsage(const std::string& id, const VariableSet& vars) override;
  void recordSample(const std::string& id, const VariableSet& vars);
  std::size_t sampleCount(const std::string& id) const;
  // Oldest first; null past the end.
  const VariableSet* getSample(const std::string& id, std::size_t index) const;
  const TranslationDefinition& definitions() const { return FDefinitions; }
  // "lng.def" and "lng.smp": reading merges into what is collected; writing
  // answers false when the file could not be written completely.
  [[nodiscard]] bool loadDefinitions(Files::File& file);
  [[nodiscard]] bool saveDefinitions(Files::File& file);
  [[nodiscard]] bool loadSamples(Files::File& file);
  [[nodiscard]] bool saveSamples(Files::File& file);
  // The same readers over a parsed document's root element.
  [[nodiscard]] bool readDefinitions(const XML::Element& root);
  [[nodiscard]] bool readSamples(const XML::Element& root);
  // Expands every known string in every language with its samples, so that
  // the collections cover all of them.
  void exerciseStrings();

  void log(Log::ObjectLogger& logger) const;

private:
  using Samples = std::deque<VariableSet>;

  void reset();
  void notifyLanguageChanged();
  // The loaded translation of that ID when it has the string, else null.
  Translation* fallbackWith(const std::string& languageID, const std::string& id) const;
  void trimSamples(Samples& samples) const;

  VariableSet FNoVariables;
  std::string FEmptyText;
  bool FDefinitionEnabled = false;
  bool FSamplingEnabled = false;
  std::int32_t FSamplesPerString = 25;
  VariableSet FGlobalVariables;
  std::shared_ptr<Translation> FCurrentTranslation;
  std::string FCurrentLanguage;
  TranslationDefinition FDefinitions;
  std::map<std::string, std::shared_ptr<Translation>> FTranslations;
  LUA::LUAVM FLua;
  std::vector<std::string> FStringPool;
  std::uint64_t FStringPoolIndex = 0;
  std::map<std::string, std::shared_ptr<Samples>> FSamples;
  // Variables of the code tokens running, innermost last; a list, so that
  // the innermost entry stays put while nested code runs.
  std::list<VariableSet> FCodeCallStack;
  std::wstring FPath;
  TranslationEventHandler* FEventHandler;
  bool FUseFallbackChain = true;
};

}  // namespace Translation

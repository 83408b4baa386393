#pragma once

#include <string>

namespace Translation {

class Translation;
class VariableSet;

// What translations and their tokens need of the translation manager: the
// ring of result strings, the global variables, the code runner, usage
// recording and the language lookups of the fallback chain. The manager
// implements it; every call comes from the GUI thread.
class TranslationServices {
public:
  virtual ~TranslationServices() = default;

  // The next string of the result ring; valid until the ring comes round.
  virtual std::string& getStringFromPool() = 0;
  // Seen by every expansion after the caller's own variables.
  virtual VariableSet& globalVariables() = 0;
  // Runs the code with the global and the caller's variables declared and
  // answers its result text (empty, or the Lua error text, on failure).
  virtual const std::string& runCode(const std::string& code, const VariableSet& vars) = 0;
  // Told of every string request a translation answers.
  virtual void recordUsage(const std::string& id, const VariableSet& vars) = 0;
  virtual bool getUseFallbackChain() const = 0;
  // The language after this one in the fallback chain, empty after the last.
  virtual std::string nextFallbackLanguage(const std::string& languageID) const = 0;
  virtual bool hasTranslation(const std::string& languageID) const = 0;
  // The loaded translation of exactly this ID, null when none.
  virtual Translation* getTranslation(const std::string& languageID) const = 0;
};

}  // namespace Translation

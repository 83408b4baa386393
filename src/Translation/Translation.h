#pragma once

#include "Foundation/ObjectLogger.h"
#include "Translation/TranslationEntry.h"
#include "Translation/TranslationInfo.h"
#include "XML/Node.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace Translation {

class TranslationServices;
class VariableSet;

// One language: its description and its strings, read from and written to
// a language file (root "Translation", one "Strings" element of "String"
// elements with "ID" and "Value"). Strings it lacks come from the
// translation its ParentID names, then from the manager's fallback chain.
// Reading never throws; a rejected file leaves the translation as it was.
// GUI thread only: expansions keep their call stack here without a lock.
class Translation : public TokenOwner {
public:
  using Entries = std::map<std::string, std::unique_ptr<TranslationEntry>>;

  explicit Translation(TranslationServices& manager);
  Translation(TranslationServices& manager, const LanguageInfo& info);
  ~Translation();
  Translation(const Translation&) = delete;
  Translation& operator=(const Translation&) = delete;

  const TranslationInfo& info() const { return FInfo; }
  TranslationServices& manager() const { return *FManager; }
  const Entries& getEntries() const { return FEntries; }

  [[nodiscard]] bool loadFromXML(const XML::Element& root);
  // Replaces the element's children and attributes with this translation;
  // false (element left without children) when the info cannot be written.
  [[nodiscard]] bool saveToXML(XML::Element element) const;

  // The token tree of a raw text owned by this translation; null when the
  // text does not parse.
  std::unique_ptr<Token> parse(const std::string& text);
  // False, nothing changed, when the text does not parse.
  [[nodiscard]] bool setEntry(const std::string& id, const std::string& rawdata);
  void removeEntry(const std::string& id);

  bool hasOwnEntry(const std::string& id) const { return FEntries.count(id) != 0; }
  const TranslationEntry* getOwnEntry(const std::string& id) const;
  // Also along the ParentID chain; a chain that comes back to a translation
  // already walked ends there.
  bool hasEntry(const std::string& id) const { return getEntry(id) != nullptr; }
  const TranslationEntry* getEntry(const std::string& id) const;
  // The loaded translation ParentID names, null when none.
  Translation* parent() const;

  std::string& getStringFromPool() override;
  const std::string& runCode(const std::string& code, const VariableSet& vars) override;
  // The string with the variables substituted; a missing string, a string
  // that refers back to itself and references nested more than 51 deep give
  // "[UDS:id]", "[RECURSION ERROR #1]" and "[RECURSION ERROR #2]".
  const std::string& expand(const std::string& id, const VariableSet& vars) override;
  const VariableSet& globalVariables() const override;

  void log(Log::ObjectLogger& logger) const;

  // Expansions in progress at once in one translation, at most.
  static constexpr std::size_t maxCallDepth = 51;
  // Translations walked along ParentID, at most (real chains have two).
  static constexpr std::size_t maxParentChain = 16;

private:
  TranslationServices* FManager;
  TranslationInfo FInfo;
  Entries FEntries;
  std::set<std::string> FCallStackIDs;
};

}  // namespace Translation

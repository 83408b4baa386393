#pragma once

#include "XML/Node.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace Translation {

// One requested string ID and the names of the variables it was asked with.
class StringDefinition {
public:
  explicit StringDefinition(std::string id) : FID(std::move(id)) {}

  const std::string& id() const { return FID; }
  const std::set<std::string>& vars() const { return FVars; }

  // A name already present is ignored.
  void add(const std::string& name) { FVars.insert(name); }
  StringDefinition& operator<<(const std::string& name) {
    add(name);
    return *this;
  }
  StringDefinition& operator<<(const char* name) {
    add(std::string(name ? name : ""));
    return *this;
  }

private:
  std::string FID;
  std::set<std::string> FVars;
};

// The string IDs the application requested while definition collection was
// on, kept for the people who write language files and stored as "lng.def":
// root "TranslationDefinition", one "String" (attribute "ID") per ID, one
// "Variable" (attribute "Name") per variable name. GUI thread only.
class TranslationDefinition {
public:
  using Definitions = std::map<std::string, std::unique_ptr<StringDefinition>>;

  bool has(const std::string& id) const { return FDefinitions.count(id) != 0; }
  StringDefinition* get(const std::string& id) const;
  // Null, nothing changed, when the ID already has a definition.
  StringDefinition* create(const std::string& id);
  void remove(const std::string& id) { FDefinitions.erase(id); }
  const Definitions& definitions() const { return FDefinitions; }

  // Merges the document into the collection. False on a wrong root (nothing
  // merged) or at the first "String" without "ID" (what came before it
  // stays merged). A "Variable" without "Name" is skipped.
  [[nodiscard]] bool readFromXML(const XML::Element& root);
  // Appends one "String" per ID in byte order to the element.
  [[nodiscard]] bool writeToXML(XML::Element element) const;

private:
  Definitions FDefinitions;
};

}  // namespace Translation

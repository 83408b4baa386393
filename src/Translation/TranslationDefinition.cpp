#include "Translation/TranslationDefinition.h"

namespace Translation {

StringDefinition* TranslationDefinition::get(const std::string& id) const {
  const auto found = FDefinitions.find(id);
  return found == FDefinitions.end() ? nullptr : found->second.get();
}

StringDefinition* TranslationDefinition::create(const std::string& id) {
  if (has(id)) return nullptr;
  auto& slot = FDefinitions[id];
  slot = std::make_unique<StringDefinition>(id);
  return slot.get();
}

bool TranslationDefinition::readFromXML(const XML::Element& root) {
  if (!root || root.valueStr() != "TranslationDefinition") return false;
  for (XML::Element string = root.firstChildElement("String"); string; string = string.nextSiblingElement("String")) {
    const char* id = string.attribute("ID");
    if (!id) return false;
    StringDefinition* definition = get(id);
    if (!definition) definition = create(id);
    for (XML::Element variable = string.firstChildElement("Variable"); variable;
         variable = variable.nextSiblingElement("Variable")) {
      if (const char* name = variable.attribute("Name")) definition->add(name);
    }
  }
  return true;
}

bool TranslationDefinition::writeToXML(XML::Element element) const {
  for (const auto& [id, definition] : FDefinitions) {
    XML::Element string = element.insertEndChild("String");
    string.setAttribute("ID", id);
    for (const std::string& name : definition->vars()) string.insertEndChild("Variable").setAttribute("Name", name);
  }
  return true;
}

}  // namespace Translation

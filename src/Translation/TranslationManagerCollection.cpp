// Collection of the requested string IDs ("lng.def") and of the variables
// they were expanded with ("lng.smp"), for the people who write language
// files.

#include "Translation/TranslationManager.h"

#include "Foundation/File.h"
#include "XML/Document.h"

namespace Translation {

namespace {

// Variable sets hold their parents by shared pointer, so a careless caller
// could close a ring; no real chain is longer than a few sets.
constexpr std::size_t kMaxParentChain = 64;

}  // namespace

void TranslationManager::recordUsage(const std::string& id, const VariableSet& vars) {
  if (FDefinitionEnabled) {
    StringDefinition* definition = FDefinitions.get(id);
    if (!definition) definition = FDefinitions.create(id);
    for (const auto& [name, value] : vars.variables()) definition->add(name);
  }
  if (FSamplingEnabled) recordSample(id, vars);
}

void TranslationManager::trimSamples(Samples& samples) const {
  if (FSamplesPerString <= 0) return;
  while (samples.size() > static_cast<std::size_t>(FSamplesPerString)) samples.pop_front();
}

void TranslationManager::recordSample(const std::string& id, const VariableSet& vars) {
  // Flattened with the first holder of a name winning: globals, then the
  // farthest parent, ..., then the caller's own variables.
  std::vector<const VariableSet*> chain;
  for (const VariableSet* set = &vars; set && chain.size() < kMaxParentChain; set = set->parent().get()) {
    chain.push_back(set);
  }
  VariableSet sample;
  for (const auto& [name, value] : FGlobalVariables.variables()) sample.add(name, value);
  for (auto set = chain.rbegin(); set != chain.rend(); ++set) {
    for (const auto& [name, value] : (*set)->variables()) sample.add(name, value);
  }
  if (sample.empty()) return;
  std::shared_ptr<Samples>& samples = FSamples[id];
  if (!samples) samples = std::make_shared<Samples>();
  trimSamples(*samples);
  for (const VariableSet& known : *samples) {
    if (known == sample) return;
  }
  samples->push_back(std::move(sample));
  trimSamples(*samples);
}

std::size_t TranslationManager::sampleCount(const std::string& id) const {
  const auto found = FSamples.find(id);
  return found == FSamples.end() ? 0 : found->second->size();
}

const VariableSet* TranslationManager::getSample(const std::string& id, std::size_t index) const {
  const auto found = FSamples.find(id);
  if (found == FSamples.end() || index >= found->second->size()) return nullptr;
  return &(*found->second)[index];
}

bool TranslationManager::loadDefinitions(Files::File& file) {
  XML::Document document;
  return document.loadFile(file) && readDefinitions(document.rootElement());
}

bool TranslationManager::readDefinitions(const XML::Element& root) { return FDefinitions.readFromXML(root); }

bool TranslationManager::saveDefinitions(Files::File& file) {
  XML::Document document;
  document.addDeclaration("1.0", "UTF-8", "yes");
  if (!FDefinitions.writeToXML(document.insertEndChild("TranslationDefinition"))) return false;
  return document.saveFile(file);
}

bool TranslationManager::loadSamples(Files::File& file) {
  XML::Document document;
  return document.loadFile(file) && readSamples(document.rootElement());
}

bool TranslationManager::readSamples(const XML::Element& root) {
  if (!root || root.valueStr() != "TranslationSamples") return false;
  for (XML::Element string = root.firstChildElement("String"); string; string = string.nextSiblingElement("String")) {
    const char* id = string.attribute("ID");
    if (!id) return false;
    for (XML::Element sample = string.firstChildElement("Sample"); sample;
         sample = sample.nextSiblingElement("Sample")) {
      VariableSet vars;
      for (XML::Element variable = sample.firstChildElement("Variable"); variable;
           variable = variable.nextSiblingElement("Variable")) {
        const char* name = variable.attribute("Name");
        const char* value = variable.attribute("Value");
        if (name && value) vars.add(std::string(name), std::string(value));
      }
      recordSample(id, vars);
    }
  }
  return true;
}

bool TranslationManager::saveSamples(Files::File& file) {
  XML::Document document;
  document.addDeclaration("1.0", "UTF-8", "yes");
  XML::Element root = document.insertEndChild("TranslationSamples");
  for (const auto& [id, samples] : FSamples) {
    XML::Element string = root.insertEndChild("String");
    string.setAttribute("ID", id);
    for (const VariableSet& sample : *samples) {
      XML::Element element = string.insertEndChild("Sample");
      for (const auto& [name, value] : sample.variables()) {
        XML::Element variable = element.insertEndChild("Variable");
        variable.setAttribute("Name", name);
        variable.setAttribute("Value", value);
      }
    }
  }
  return document.saveFile(file);
}

void TranslationManager::exerciseStrings() {
  const bool definitionEnabled = FDefinitionEnabled;
  const bool samplingEnabled = FSamplingEnabled;
  FDefinitionEnabled = true;
  FSamplingEnabled = true;
  std::set<std::string> ids;
  for (const auto& [id, definition] : FDefinitions.definitions()) ids.insert(id);
  for (const auto& [language, translation] : FTranslations) {
    for (const auto& [id, entry] : translation->getEntries()) ids.insert(id);
  }
  std::map<std::string, std::shared_ptr<Samples>> known;
  known.swap(FSamples);
  for (const std::string& id : ids) {
    std::shared_ptr<Samples>& samples = known[id];
    if (!samples) samples = std::make_shared<Samples>();
  }
  for (const auto& [language, translation] : FTranslations) {
    for (const auto& [id, samples] : known) {
      if (samples->empty()) {
        translation->expand(id, FNoVariables);
        continue;
      }
      for (const VariableSet& sample : *samples) translation->expand(id, sample);
    }
  }
  FDefinitionEnabled = definitionEnabled;
  FSamplingEnabled = samplingEnabled;
}

}  // namespace Translation

#include "Translation/Translation.h"

#include "Foundation/Log.h"
#include "Translation/TranslationServices.h"
#include "Translation/VariableSet.h"

namespace Translation {

namespace {

// Keeps an identifier on the call stack while its entry evaluates.
class CallStackEntry {
public:
  CallStackEntry(std::set<std::string>& stack, const std::string& id) : FStack(stack), FID(id) { FStack.insert(FID); }
  ~CallStackEntry() { FStack.erase(FID); }
  CallStackEntry(const CallStackEntry&) = delete;
  CallStackEntry& operator=(const CallStackEntry&) = delete;

private:
  std::set<std::string>& FStack;
  const std::string& FID;
};

const std::string kRecursionError1 = "[RECURSION ERROR #1]";
const std::string kRecursionError2 = "[RECURSION ERROR #2]";

}  // namespace

Translation::Translation(TranslationServices& manager) : FManager(&manager) {}

Translation::Translation(TranslationServices& manager, const LanguageInfo& info) : FManager(&manager) {
  FInfo.copyFrom(info);
}

Translation::~Translation() = default;

bool Translation::loadFromXML(const XML::Element& root) {
  TranslationInfo info;
  if (!info.readFromXML(root)) {
    LOG_ERROR << "Could not load language XML";
    return false;
  }
  const XML::Element strings = root.firstChildElement("Strings");
  if (!strings) {
    LOG_ERROR << "Translation " << info.ID << " contains no strings";
    return false;
  }
  Entries entries;
  for (XML::Element string = strings.firstChildElement("String"); string;
       string = string.nextSiblingElement("String")) {
    const char* id = string.attribute("ID");
    if (!id) {
      LOG_ERROR << "String without ID in translation " << info.ID;
      return false;
    }
    const char* value = string.attribute("Value");
    if (!value) {
      LOG_ERROR << "String " << id << " without Value in translation " << info.ID;
      return false;
    }
    if (entries.count(id)) {
      LOG_ERROR << "Duplicate string ID " << id << " in " << info.ID;
      return false;
    }
    std::unique_ptr<Token> tree = parse(value);
    if (!tree) return false;
    entries.emplace(id, std::make_unique<TranslationEntry>(*this, id, std::move(tree), value));
  }
  if (strings.nextSiblingElement("Strings")) {
    LOG_ERROR << "Translation " << info.ID << " contains multiple Strings sections";
    return false;
  }
  FInfo = info;
  FEntries.swap(entries);
  return true;
}

bool Translation::saveToXML(XML::Element element) const {
  element.clear();
  if (!FInfo.writeToXML(element)) return false;
  XML::Element strings = element.insertEndChild("Strings");
  for (const auto& [id, entry] : FEntries) {
    XML::Element string = strings.insertEndChild("String");
    string.setAttribute("ID", id);
    string.setAttribute("Value", entry->rawdata());
  }
  return true;
}

std::unique_ptr<Token> Translation::parse(const std::string& text) {
  const char* end = nullptr;
  return Token::parse(*this, text.c_str(), '\0', end);
}

bool Translation::setEntry(const std::string& id, const std::string& rawdata) {
  std::unique_ptr<Token> root = parse(rawdata);
  if (!root) return false;
  FEntries[id] = std::make_unique<TranslationEntry>(*this, id, std::move(root), rawdata);
  return true;
}

void Translation::removeEntry(const std::string& id) { FEntries.erase(id); }

const TranslationEntry* Translation::getOwnEntry(const std::string& id) const {
  const auto found = FEntries.find(id);
  return found == FEntries.end() ? nullptr : found->second.get();
}

const TranslationEntry* Translation::getEntry(const std::string& id) const {
  // Every label asks this, so the walk remembers where it has been without
  // allocating; a chain that comes back, or runs longer than any real one,
  // ends as "not found".
  const Translation* walked[maxParentChain];
  std::size_t count = 0;
  for (const Translation* translation = this; translation; translation = translation->parent()) {
    for (std::size_t i = 0; i < count; ++i) {
      if (walked[i] == translation) return nullptr;
    }
    if (count == maxParentChain) return nullptr;
    walked[count++] = translation;
    if (const TranslationEntry* entry = translation->getOwnEntry(id)) return entry;
  }
  return nullptr;
}

Translation* Translation::parent() const {
  if (FInfo.ParentID.empty()) return nullptr;
  return FManager->getTranslation(FInfo.ParentID);
}

std::string& Translation::getStringFromPool() { return FManager->getStringFromPool(); }

const VariableSet& Translation::globalVariables() const { return FManager->globalVariables(); }

const std::string& Translation::runCode(const std::string& code, const VariableSet& vars) {
  return FManager->runCode(code, vars);
}

const std::string& Translation::expand(const std::string& id, const VariableSet& vars) {
  if (FCallStackIDs.count(id)) return kRecursionError1;
  if (FCallStackIDs.size() >= maxCallDepth) return kRecursionError2;
  FManager->recordUsage(id, vars);
  if (const TranslationEntry* entry = getEntry(id)) {
    const CallStackEntry onStack(FCallStackIDs, id);
    return entry->evaluate(vars);
  }
  if (FManager->getUseFallbackChain()) {
    for (std::string language = FInfo.ID; !language.empty();) {
      language = FManager->nextFallbackLanguage(language);
      if (!language.empty() && FManager->hasTranslation(language)) {
        if (Translation* fallback = FManager->getTranslation(language)) return fallback->expand(id, vars);
      }
    }
  }
  std::string& text = FManager->getStringFromPool();
  text = "[UDS:" + id + "]";
  return text;
}

void Translation::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FTranslationInfo", FInfo);
  Log::logField(logger, "FCallStackIDs", FCallStackIDs);
}

}  // namespace Translation

#include "Translation/TranslationManager.h"

#include "Foundation/File.h"
#include "Foundation/Log.h"
#include "Foundation/Regex.h"
#include "Foundation/Scanner.h"
#include "Foundation/UnicodeConversion.h"
#include "XML/Document.h"

namespace Translation {

namespace {

// The language files of a folder: "de.lng", "pt_br.lng", in any case.
class LanguageFileName {
public:
  LanguageFileName() : FPattern("^[a-z0-9_]+[.]lng$", false, true) {}

  bool matches(const std::string& name) const {
    Regex::Match match;
    return FPattern.match(name, match) && match.matched();
  }

  // The language ID the name promises: "PT_BR.lng" gives "pt/br".
  static std::string expectedID(const std::string& name) {
    std::string id = name.substr(0, name.find('.'));
    for (char& c : id) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c == '_') c = '/';
    }
    return id;
  }

private:
  Regex::Regex FPattern;
};

std::string fileNameOf(const std::string& languageID) {
  std::string name = languageID;
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return name + ".lng";
}

}  // namespace

TranslationManager::TranslationManager(TranslationEventHandler* handler)
    : FStringPool(stringPoolSize), FEventHandler(handler) {}

TranslationManager::~TranslationManager() {
  FCurrentTranslation.reset();
  FTranslations.clear();
  FSamples.clear();
}

void TranslationManager::reset() {
  FTranslations.clear();
  FGlobalVariables.clear();
  FLua.reset();
  FSamples.clear();
  FStringPool.assign(stringPoolSize, std::string());
  FStringPoolIndex = 0;
  FPath.clear();
}

bool TranslationManager::startup(const std::string& folder, bool force) {
  const std::wstring wide = Utils::utf8ToWide(folder);
  // The conversion ends an ill-formed text early: that would be another
  // folder, so such a name is refused rather than shortened.
  if (Utils::wideToUtf8(wide) != folder) {
    reset();
    return false;
  }
  return startup(wide, force);
}

bool TranslationManager::startup(const std::wstring& folder, bool force) {
  reset();
  FPath = folder;
  Files::File functions(folder + L"/functions.lua");
  if (functions.open(false)) {
    const bool loaded = FLua.loadCode(functions);
    const bool registered = FLua.registerCallback(this, "expand");
    if (!loaded || !registered) LOG_WARNING << "functions.lua not set up: texts that run code will show errors";
  }
  const LanguageFileName languageFile;
  for (Files::Scanner entry(folder); !entry.isAtEnd(); entry.next()) {
    if (!entry.isRegularFile() || !languageFile.matches(entry.name())) continue;
    const std::string& name = entry.name();
    const std::string expected = LanguageFileName::expectedID(name);
    Files::File file(entry.fullname());
    if (!file.open(false)) {
      LOG_ERROR << "Could not open " << name;
      continue;
    }
    XML::Document document;
    if (!document.loadFile(file)) {
      LOG_ERROR << "Could not load XML from " << name;
      continue;
    }
    TranslationInfo info;
    if (!info.readFromXML(document.rootElement())) {
      LOG_ERROR << "Could not read translation info from " << name;
      continue;
    }
    if (info.ID != expected) {
      LOG_ERROR << "File " << name << " contains language ID " << info.ID << " - expected " << expected;
      reset();
      return false;
    }
    auto translation = std::make_shared<Translation>(*this);
    if (!translation->loadFromXML(document.rootElement())) {
      LOG_ERROR << "Could not load translation from " << name;
      reset();
      return false;
    }
    if (FTranslations.count(info.ID)) {
      LOG_ERROR << "Duplicate translation ID " << info.ID;
      reset();
      return false;
    }
    FTranslations.emplace(info.ID, std::move(translation));
  }
  if (FTranslations.empty() && force) {
    const LanguageInfo english("en", "English", "English");
    FTranslations.emplace("en", std::make_shared<Translation>(*this, english));
  }
  if (FTranslations.empty()) {
    reset();
    return false;
  }
  if (FEventHandler) FEventHandler->handleTranslationsLoaded();
  return true;
}

bool TranslationManager::addTranslation(const LanguageInfo& info) {
  auto translation = std::make_shared<Translation>(*this, info);
  const std::string id = translation->info().ID;
  if (FTranslations.count(id)) {
    LOG_ERROR << "Translation ID " << id << " already exists";
    return false;
  }
  FTranslations.emplace(id, std::move(translation));
  return true;
}

bool TranslationManager::removeTranslation(const std::string& id) {
  const auto found = FTranslations.find(id);
  if (found == FTranslations.end()) return false;
  const bool wasCurrent = found->second == FCurrentTranslation;
  FTranslations.erase(found);
  if (wasCurrent) {
    FCurrentTranslation.reset();
    if (!setLanguage("en")) LOG_WARNING << "Removed the current language, and there is no English to fall back on";
  }
  return true;
}

void TranslationManager::removeString(const std::string& id) {
  FDefinitions.remove(id);
  FSamples.erase(id);
  for (const auto& [language, translation] : FTranslations) translation->removeEntry(id);
}

bool TranslationManager::saveTranslations(const std::wstring& folder) {
  if (FTranslations.empty()) return false;
  bool result = true;
  std::vector<std::pair<std::string, std::unique_ptr<XML::Document>>> documents;
  for (const auto& [id, translation] : FTranslations) {
    auto document = std::make_unique<XML::Document>();
    document->addDeclaration("1.0", "UTF-8", "yes");
    if (!translation->saveToXML(document->insertEndChild("Translation"))) {
      result = false;
      break;
    }
    documents.emplace_back(id, std::move(document));
  }
  const LanguageFileName languageFile;
  std::set<std::string> written;
  for (const auto& [id, document] : documents) {
    // An ID that does not make a plain language file name (a record added
    // by hand with odd bytes) must not choose another path.
    const std::string name = fileNameOf(id);
    if (!languageFile.matches(name)) {
      LOG_ERROR << "Translation ID " << id << " gives no language file name";
      result = false;
      break;
    }
    Files::File file(folder + L"/" + Utils::utf8ToWide(name));
    if (!file.create()) {
      LOG_ERROR << "Could not create " << name;
      result = false;
      break;
    }
    // A file that was not written completely is a failure, not a success.
    const bool saved = document->saveFile(file);
    if (!file.close() || !saved) {
      LOG_ERROR << "Could not write " << name;
      result = false;
      break;
    }
    written.insert(id);
  }
  if (!result) return false;
  for (Files::Scanner entry(folder); !entry.isAtEnd(); entry.next()) {
    if (!entry.isRegularFile() || !languageFile.matches(entry.name())) continue;
    if (written.count(LanguageFileName::expectedID(entry.name()))) continue;
    Files::File stale(entry.fullname());
    if (!stale.remove()) {
      LOG_ERROR << "Could not delete " << entry.name();
      return false;
    }
  }
  return true;
}

void TranslationManager::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FDefinitionEnabled", FDefinitionEnabled);
  Log::logField(logger, "FSamplingEnabled", FSamplingEnabled);
  Log::logField(logger, "FSamplesPerString", FSamplesPerString);
  Log::logField(logger, "FGlobalVariables", FGlobalVariables);
  Log::logField(logger, "FCurrentTranslation", FCurrentTranslation);
  Log::logField(logger, "FCurrentLanguage", FCurrentLanguage);
}

}  // namespace Translation

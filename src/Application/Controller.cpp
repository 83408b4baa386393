#include "Application/Controller.h"

#include "Application/ControllerSingleInstance.h"
#include "Configuration/Group.h"
#include "Configuration/OEM/Configuration.h"
#include "Configuration/OEM/RequiredKeys.h"
#include "Configuration/Store.h"
#include "Foundation/File.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Log.h"
#include "Foundation/LogDispatcherFile.h"
#include "Foundation/LogDispatcherHold.h"
#include "Foundation/LogDispatcherMultiplex.h"
#include "Foundation/StringUtils.h"
#include "Foundation/UnicodeConversion.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace Application {

Controller* globalController = nullptr;

namespace {

std::string trimmed(const std::string& text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::vector<std::string> splitAtCommas(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    items.push_back(trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) return items;
    start = comma + 1;
  }
}

std::string lowerCased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

Controller::Controller(const char* debugBasePath, const char* oemFileName, bool noLogging)
    : Controller(debugBasePath, oemFileName, noLogging, currentSystemFacts()) {}

Controller::Controller(const char* /*debugBasePath*/, const char* oemFileName, bool noLogging,
                       const SystemFacts& facts)
    : FNoLogging(noLogging), FFacts(facts) {
  globalController = this;
  setProcessHandlerSet(&FHandlers);
  if (!FNoLogging) {
    FPreviousGlobalSink = Log::globalDispatcher;
    FMultiplexSink = std::make_shared<Log::LogDispatcherMultiplex>();
    Log::globalDispatcher = FMultiplexSink;
    FHoldSink = std::make_shared<Log::LogDispatcherHold>();
    FMultiplexSink->addDispatcher(FHoldSink);
  }
  // The development base folder is not kept: a fourth place to find the OEM
  // file in would be one more place to plant it.
  FOEMFileName = oemFileName ? oemFileName : "";
  initializeSystemInfo();
  chooseFileOwner();
  loadOEM();
  initConfiguration();
  loadTranslations(true);
  const Translation::VariableSet none;
  if (!initHomePath()) fatalError("Could not determine user home path", "", none);
  if (!initAppDataPath()) fatalError("Could not determine local app data path", "", none);
  applyDebugLog();
  restartAsAdminIfNeeded();
}

void Controller::initializeSystemInfo() {
  computeInstallPaths(FFacts, FPaths);
  const VersionTexts versions = versionTexts(FFacts.versionText);
  if (!FFacts.versionText.empty() && !versions.valid)
    LOG_DEBUG << "Invalid version number format: " << FFacts.versionText;
  FApplicationVersionFull = versions.full;
  FApplicationVersion = versions.shortText;
}

void Controller::chooseFileOwner() {
  const std::optional<UserAccount> user =
      restartedUser(FFacts.effectiveUserId, FFacts.realUserId, FFacts.launcherUser, FFacts.restartState,
                    FFacts.lookupUser ? FFacts.lookupUser : UserLookup(systemUserAccount));
  if (!user) return;
  FFileOwner = Files::FileOwner(user->uid, user->gid);
  FOwnerHome = user->home;
  LOG_DEBUG << "Running with administrator rights for user " << user->uid << ": saved files are theirs";
}

std::unique_ptr<OEM::Configuration> Controller::loadOEMConfiguration(std::string& fault) {
  std::vector<std::wstring> candidates;
  for (const std::string& folder : {FPaths.applicationResourcePath, FPaths.applicationExecutablePath}) {
    const std::wstring candidate = Utils::utf8ToWide(folder + "/" + FOEMFileName);
    if (std::find(candidates.begin(), candidates.end(), candidate) == candidates.end())
      candidates.push_back(candidate);
  }
  for (const std::wstring& candidate : candidates) {
    if (!Files::isFile(candidate)) continue;
    Files::File file(candidate);
    if (!file.open(false)) continue;
    auto tree = std::make_unique<OEM::Configuration>();
    if (!tree->load(file)) {
      LOG_WARNING << "OEM file " << candidate << " is damaged";
      if (fault.empty()) fault = Utils::wideToUtf8(candidate) + ": damaged";
      continue;
    }
    // A file that reads but lacks what the program relies on is passed over
    // like a damaged one, rather than failing at some later lookup.
    const std::vector<std::string> faults = OEM::validate(*tree);
    if (!faults.empty()) {
      LOG_WARNING << "OEM file " << candidate << " is not usable: " << faults.front();
      if (fault.empty()) fault = Utils::wideToUtf8(candidate) + ": " + faults.front();
      continue;
    }
    LOG_DEBUG << "Using OEM " << candidate;
    return tree;
  }
  for (const std::wstring& candidate : candidates) LOG_DEBUG << "OEM not found as " << candidate;
  return nullptr;
}

void Controller::loadOEM() {
  std::string fault;
  std::unique_ptr<OEM::Configuration> tree = loadOEMConfiguration(fault);
  if (!tree)
    fatalError(fault.empty() ? std::string("Could not load OEM") : "Could not load OEM: " + fault, "",
               Translation::VariableSet());
  FOEM = std::move(tree);
  onOEMChanged();
}

std::string Controller::oemString(const std::string& path) const {
  return FOEM && FOEM->valueExists(path) ? FOEM->value(path)->value().getString() : std::string();
}

std::string Controller::configFileName() const {
  std::string path = oemString("Settings/ConfigFile");
  if (path.empty() || path[0] != '~') return path;
  // Without a home folder "~" would stay a relative name, and the settings
  // would be written into whatever the working directory is.
  if (!FFacts.homeSet || FFacts.home.empty()) return {};
  return FFacts.home + path.substr(1);
}

void Controller::initConfiguration() {
  unloadConfiguration();
  FConfig = loadConfiguration();
  onConfigurationChanged();
}

std::unique_ptr<Configuration::Group> Controller::loadConfiguration() {
  if (!FOEM || !FOEM->valueExists("Settings/ConfigFile")) {
    LOG_WARNING << "OEM doesn't contain Settings/ConfigFile";
    return nullptr;
  }
  const std::string path = oemString("Settings/ConfigFile");
  const std::string fileName = configFileName();
  std::unique_ptr<Configuration::Store> store(
      fileName.empty() ? nullptr : Configuration::Store::createStore(Configuration::Store::kindXMLFile, fileName));
  if (!store) {
    LOG_ERROR << "Could not create XML File store for " << path;
    return nullptr;
  }
  std::unique_ptr<Configuration::Group> tree(store->load());
  if (!tree) {
    if (!store->create()) {
      LOG_ERROR << "Could not open or create config storage " << path;
      return nullptr;
    }
    tree.reset(store->load());
  }
  return tree;
}

std::unique_ptr<Translation::TranslationManager> Controller::createTranslationManager(bool force) {
  std::string name = "lng";
  if (FOEM && FOEM->valueExists("Settings/TranslationPath")) name = oemString("Settings/TranslationPath");
  // No candidate in the working directory: a functions.lua planted there
  // would run as the program's own code.
  const std::wstring candidate = Utils::utf8ToWide(FPaths.applicationResourcePath + "/" + name);

  std::unique_ptr<Translation::TranslationManager> manager;
  bool folderLoaded = false;
  if (Files::isDirectory(candidate)) {
    manager = std::make_unique<Translation::TranslationManager>(this);
    folderLoaded = manager->startup(candidate, false);
    if (!folderLoaded) manager.reset();
  }
  if (!folderLoaded && force) {
    manager = std::make_unique<Translation::TranslationManager>(this);
    // Forced: the program goes on with what loaded, its texts then showing
    // their keys.
    if (!manager->startup(candidate, true)) LOG_WARNING << "No language could be loaded from " << Utils::wideToUtf8(candidate);
  }
  if (!manager) return nullptr;

  if (folderLoaded) {
    struct Collection {
      const char* key;
      const wchar_t* file;
      void (Translation::TranslationManager::*enable)(bool);
      bool (Translation::TranslationManager::*enabled)() const;
      bool (Translation::TranslationManager::*load)(Files::File&);
    } const collections[] = {
        {"Settings/Translation/EnableDefinitions", L"/lng.def", &Translation::TranslationManager::setDefinitionEnabled,
         &Translation::TranslationManager::getDefinitionEnabled, &Translation::TranslationManager::loadDefinitions},
        {"Settings/Translation/EnableSampling", L"/lng.smp", &Translation::TranslationManager::setSamplingEnabled,
         &Translation::TranslationManager::getSamplingEnabled, &Translation::TranslationManager::loadSamples},
    };
    for (const Collection& c : collections) {
      if (!FOEM || !FOEM->valueExists(c.key)) continue;
      ((*manager).*c.enable)(FOEM->value(c.key)->value().getBool());
      const std::wstring path = manager->path() + c.file;
      if (!((*manager).*c.enabled)() || !Files::isFile(path)) continue;
      Files::File file(path);
      if (file.open(false)) ((*manager).*c.load)(file);
    }
  }
  if (FOEM && FOEM->valueExists("Settings/Translation/SamplesPerString"))
    manager->setSamplesPerString(FOEM->value("Settings/Translation/SamplesPerString")->value().getInteger());

  std::string preference = "user,system,en,any";
  if (FOEM && FOEM->valueExists("Settings/Translation/LanguagePreference"))
    preference = lowerCased(oemString("Settings/Translation/LanguagePreference"));
  bool chosen = false;
  for (const std::string& item : splitAtCommas(preference)) {
    if (item == "user")
      chosen = manager->setUserLanguage();
    else if (item == "system")
      chosen = manager->setSystemLanguage();
    else if (item == "any")
      chosen = manager->setFirstLanguage();
    else
      chosen = manager->setLanguage(item);
    if (chosen) break;
  }
  if (!chosen) return nullptr;
  manager->globalVariables().add("ShortAppVersion", FApplicationVersion);
  manager->globalVariables().add("LongAppVersion", FApplicationVersionFull);
  // The version as the project numbers it ("0.1.0"): the two above are the
  // short and four-part forms other texts may want.
  manager->globalVariables().add("AppVersion", FFacts.versionText.empty() ? FApplicationVersionFull : FFacts.versionText);
  return manager;
}

void Controller::loadTranslations(bool force) {
  std::unique_ptr<Translation::TranslationManager> manager = createTranslationManager(force);
  if (!manager) fatalError("Could not load translations", "", Translation::VariableSet());
  unloadTranslations();
  FTranslations = std::move(manager);
  FTranslations->globalVariables().add("ComputerName", FFacts.hostName);
  FTranslations->globalVariables().add("ApplicationBuildMode", "Release");
  onTranslationChanged();
}

bool Controller::initHomePath() { return computeUserPaths(FFacts, FPaths); }

bool Controller::initAppDataPath() { return Files::createPath(FPaths.appUserDataPath); }

std::string Controller::expandPathVariables(const std::string& text) const {
  return Application::expandPathVariables(text, FPaths);
}

}  // namespace Application

#include "Application/Controller.h"

#include "Application/ControllerSingleInstance.h"
#include "Application/SettingsAccess.h"
#include "Configuration/Group.h"
#include "Configuration/OEM/Configuration.h"
#include "Configuration/Store.h"
#include "Foundation/ErrorCodes.h"
#include "Foundation/File.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Log.h"
#include "Foundation/LogDispatcherFile.h"
#include "Foundation/LogDispatcherHold.h"
#include "Foundation/LogDispatcherMultiplex.h"
#include "Foundation/PathNames.h"
#include "Foundation/Random.h"
#include "Foundation/UnicodeConversion.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace Application {

namespace {

std::string formatTime(const std::tm& time, const char* format) {
  char buffer[128] = {};
  std::strftime(buffer, sizeof(buffer), format, &time);
  return buffer;
}

std::string hex16(unsigned long long value) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (int shift = 60; shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xF];
  return text;
}

// Writes a collection file through a new file beside it that replaces it
// only once complete, so a failed write leaves the previous file intact.
template <class Save>
void writeCollection(const std::wstring& wpath, Save save) {
  const std::string path = Utils::wideToUtf8(wpath);
  const std::string temporary = path + "." + hex16(Utils::random64()) + ".tmp";
  Files::File file(temporary);
  if (!file.createExclusive(0644)) return;
  const bool written = save(file);
  const bool closed = file.close();
  if ((!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) && !Files::deleteFile(temporary))
    LOGG_WARNING << "Could not delete " << temporary;
}

}  // namespace

Controller::~Controller() {
  globalController = nullptr;
  setProcessHandlerSet(nullptr);
  // The layers above have stopped reading any device by now.
  endDeferredWrites();
  unloadTranslations();
  unloadConfiguration();
  unloadOEM();
  releaseSingleInstance();
  if (!FNoLogging) Log::globalDispatcher = FPreviousGlobalSink;
}

void Controller::handleTranslationsLoaded() { onTranslationChanged(); }
void Controller::handleLanguageChanged() { onTranslationChanged(); }

void Controller::initialize() {
  initSingleInstance();
  logSystemInfo();
}

void Controller::fatalError(const std::string& message, const std::string& /*textId*/,
                            const Translation::VariableSet& /*variables*/) {
  LOG_ERROR << message;
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(1);
}

void Controller::fatalError(const std::wstring& message, const std::string& textId,
                            const Translation::VariableSet& variables) {
  fatalError(Utils::wideToUtf8(message), textId, variables);
  std::exit(1);  // an override that returns still ends the process
}

void Controller::log(Log::ObjectLogger& /*logger*/) const {}

void Controller::onOEMChanged() { callEventHandlers(&ControllerEventHandler::oemChanged); }
void Controller::onTranslationChanged() { callEventHandlers(&ControllerEventHandler::translationChanged); }
void Controller::onConfigurationChanged() { callEventHandlers(&ControllerEventHandler::configurationChanged); }
void Controller::issueEventTranslationChanged() { callEventHandlers(&ControllerEventHandler::translationChanged); }

void Controller::onTextEvent(const std::string& text) {
  const std::string copy = text;  // a handler may change what the reference points to
  callEventHandlers(&ControllerEventHandler::textEvent, copy);
}

void Controller::onKeySequence(const std::string& sequence) {
  const std::string copy = sequence;
  callEventHandlers(&ControllerEventHandler::keySequence, copy);
}

void Controller::handleSignalFromSecondaryInstance() {
  LOG_DEBUG << "Signal from secondary instance";
  callEventHandlers(&ControllerEventHandler::secondaryInstanceSignal);
}

void Controller::initSingleInstance() {
  if (!FOEM || !FOEM->valueExists("Settings/SingleInstanceID") || !singleInstanceAllowed()) return;
  FSingleInstance = std::make_unique<ControllerSingleInstance>(oemString("Settings/SingleInstanceID"),
                                                                [this] { handleSignalFromSecondaryInstance(); });
  if (!FSingleInstance->isSecondary()) return;
  LOG_WARNING << "Another instance found.";
  FSingleInstance->signalPrimary();
  FSingleInstance.reset();
  std::exit(0);
}

void Controller::checkSingleInstanceSignal() {
  if (FSingleInstance) FSingleInstance->checkForSignal();
}

void Controller::logSystemInfo() {
  const std::time_t now = std::time(nullptr);
  std::tm local{}, utc{};
  ::localtime_r(&now, &local);
  ::gmtime_r(&now, &utc);
  const char* const format = "%a, %b %d %Y %H:%M:%S";
  LOG_DEBUG << formatTime(local, "%Z (%z)") << " time: " << formatTime(local, format)
            << " - GMT time: " << formatTime(utc, format);
  LOG_DEBUG << "AVF " << FApplicationVersionFull << " AVS " << FApplicationVersion;
  LOG_DEBUG << "RealOSVersion: " << ((FOSVersion >> 48) & 0xFFFF) << "." << ((FOSVersion >> 32) & 0xFFFF) << "."
            << ((FOSVersion >> 16) & 0xFFFF) << "." << (FOSVersion & 0xFFFF);
  // No "OS X" line: Linux has no packed system version to report.
  LOG_DEBUG << "DebugBasePath '" << FDebugBasePath << "'";
  LOG_DEBUG << "ApplicationRootPath '" << FPaths.applicationRootPath << "'";
  LOG_DEBUG << "ApplicationResourcePath '" << FPaths.applicationResourcePath << "'";
  LOG_DEBUG << "ApplicationExecutablePath '" << FPaths.applicationExecutablePath << "'";
  LOG_DEBUG << "UserDataPath '" << FPaths.userDataPath << "'";
  LOG_DEBUG << "AppUserDataPath '" << FPaths.appUserDataPath << "'";
  LOG_DEBUG << "UserHomePath '" << FPaths.userHomePath << "'";
  LOG_DEBUG << "ExecutableName '" << FPaths.executableNameWithoutPath << "' - '" << executablePath() << "'";
  LOG_DEBUG << "StartupPath '" << FPaths.startupPath << "'";
  if (FOEM && FOEM->valueExists("Settings/SingleInstanceID"))
    LOG_DEBUG << "SingleInstanceID '" << oemString("Settings/SingleInstanceID") << "'";
  if (FOEM && FOEM->valueExists("Settings/ConfigFile")) LOG_DEBUG << "ConfigFile " << oemString("Settings/ConfigFile");
}

bool Controller::hasIntegerSetting(const std::string& key) const {
  return SettingsAccess(FConfig.get(), FOEM.get()).hasIntegerSetting(key);
}
int Controller::integerSetting(const std::string& key, int defaultValue) const {
  return SettingsAccess(FConfig.get(), FOEM.get()).integerSetting(key, defaultValue);
}
bool Controller::hasStringSetting(const std::string& key) const {
  return SettingsAccess(FConfig.get(), FOEM.get()).hasStringSetting(key);
}
std::string Controller::stringSetting(const std::string& key, const std::string& defaultValue) const {
  return SettingsAccess(FConfig.get(), FOEM.get()).stringSetting(key, defaultValue);
}
bool Controller::hasFloatSetting(const std::string& key) const {
  return SettingsAccess(FConfig.get(), FOEM.get()).hasFloatSetting(key);
}
float Controller::floatSetting(const std::string& key, float defaultValue) const {
  return SettingsAccess(FConfig.get(), FOEM.get()).floatSetting(key, defaultValue);
}

void Controller::addToSearchPath(const std::string& folder) { addToSearchPath(Utils::utf8ToWide(folder)); }

void Controller::addToSearchPath(const std::wstring& folder) {
  if (!folder.empty()) FSearchPath.push_back(folder);
}

std::wstring Controller::findFile(const std::wstring& name) const {
  for (const std::wstring& folder : FSearchPath) {
    std::wstring candidate = folder + L"/" + name;
    Files::normalizeSeparators(candidate);
    if (Files::isFile(candidate)) return candidate;
  }
  return {};
}

std::wstring Controller::findDirectory(const std::wstring& name) const {
  for (const std::wstring& folder : FSearchPath) {
    std::wstring candidate = folder + L"/" + name;
    Files::normalizeSeparators(candidate);
    if (Files::isDirectory(candidate)) return candidate;
  }
  return {};
}

std::string Controller::expand(const std::string& id, const Translation::VariableSet& variables) {
  return FTranslations ? FTranslations->expand(id, variables) : std::string();
}

std::wstring Controller::expandw(const std::string& id, const Translation::VariableSet& variables) {
  return FTranslations ? FTranslations->expandw(id, variables) : std::wstring();
}

void Controller::expandResultCodes() {
  const Translation::VariableSet none;
  for (int code = 0; code < ErrorCodes::resultCount; ++code)
    expand(std::string("ResultCode.") + ErrorCodes::resultAsString(static_cast<ErrorCodes::EResult>(code)), none);
}

void Controller::saveConfiguration() {
  if (!FConfig || !FOEM || !FOEM->valueExists("Settings/ConfigFile")) return;
  if (FSettingsDeferred) {
    FSettingsSavePending = true;
    return;
  }
  const std::string fileName = configFileName();
  if (fileName.empty()) return;
  std::unique_ptr<Configuration::Store> store(
      Configuration::Store::createStore(Configuration::Store::kindXMLFile, fileName));
  // The settings stay in memory; the next save tries again.
  if (store && !store->save(*FConfig)) LOG_WARNING << "Settings could not be saved to " << fileName;
}

void Controller::unloadConfiguration() {
  if (!FConfig) return;
  saveConfiguration();
  FConfig.reset();
}

void Controller::unloadOEM() { FOEM.reset(); }

void Controller::unloadTranslations() {
  if (!FTranslations) return;
  Translation::TranslationManager& manager = *FTranslations;
  if (manager.getDefinitionEnabled())
    writeCollection(manager.path() + L"/lng.def", [&](Files::File& file) { return manager.saveDefinitions(file); });
  if (manager.getSamplingEnabled())
    writeCollection(manager.path() + L"/lng.smp", [&](Files::File& file) { return manager.saveSamples(file); });
  FTranslations.reset();
}

void Controller::releaseSingleInstance() { FSingleInstance.reset(); }

}  // namespace Application

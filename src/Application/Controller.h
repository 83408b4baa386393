#pragma once

#include "Application/ControllerEventHandler.h"
#include "Application/SystemInfo.h"
#include "Foundation/FileOwner.h"
#include "Translation/TranslationManager.h"
#include "Translation/VariableSet.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace Configuration {
class Group;
}
namespace OEM {
class Configuration;
}
namespace Log {
class LogDispatcher;
class LogDispatcherFile;
class LogDispatcherHold;
class LogDispatcherMultiplex;
class ObjectLogger;
}  // namespace Log

namespace Application {

class ControllerSingleInstance;

// The root of the program's one controller object. Its constructor brings the
// process up: log sinks (records are held until the debug-log file is known),
// paths and versions, the OEM tree, the user settings, the translation
// manager, the per-user data folder and the debug log. A step that cannot do
// without its result ends the process with exit status 1 (fatalError); while
// the constructor runs only this class's fatalError can run, so no window is
// shown. GUI thread only, except that any thread may log.
//
// The OEM file and the language folder come from the resource folder or the
// executable's folder, never from the working directory: whoever can put a
// file there would otherwise configure the program or run Lua in it.
class Controller : public Translation::TranslationEventHandler {
public:
  // The facts are what the host system says (currentSystemFacts); tests give
  // their own. The development base folder is not kept (see debugBasePath).
  Controller(const char* debugBasePath, const char* oemFileName, bool noLogging);
  Controller(const char* debugBasePath, const char* oemFileName, bool noLogging, const SystemFacts& facts);
  ~Controller() override;
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  // Translation manager notifications: both raise translationChanged.
  void handleTranslationsLoaded() override;
  void handleLanguageChanged() override;

  // The single-instance lock, then the system-information lines. A secondary
  // instance signals the primary one and ends the process with status 0.
  virtual void initialize();
  virtual void setInitialized() { FInitialized = true; }
  bool initialized() const { return FInitialized; }

  // Logs the message at error level, writes it to standard error (at this
  // layer there is no window and, at start-up, no log file that would show
  // it) and ends the process with exit status 1. The text ID and variables
  // are for a layer that shows the message.
  [[noreturn]] virtual void fatalError(const std::string& message, const std::string& textId,
                                       const Translation::VariableSet& variables);
  [[noreturn]] virtual void fatalError(const std::wstring& message, const std::string& textId,
                                       const Translation::VariableSet& variables);
  virtual void log(Log::ObjectLogger& logger) const;

  virtual void onOEMChanged();
  virtual void onTranslationChanged();
  virtual void onConfigurationChanged();
  void issueEventTranslationChanged();
  virtual void onTextEvent(const std::string& text);
  virtual void onKeySequence(const std::string& sequence);
  virtual void handleSignalFromSecondaryInstance();
  virtual void logSystemInfo();
  virtual bool singleInstanceAllowed() { return true; }

  // Handlers register themselves (ControllerEventHandler's constructor).
  void addEventHandler(ControllerEventHandler* handler) { FHandlers.add(handler); }
  void removeEventHandler(ControllerEventHandler* handler) { FHandlers.remove(handler); }
  template <class T, class... Params, class... Args>
  void callEventHandlers(void (T::*member)(Params...), Args&&... args) {
    FHandlers.call(member, std::forward<Args>(args)...);
  }
  void lockEventHandlers() { FHandlers.lock(); }
  void unlockEventHandlers() { FHandlers.unlock(); }
  const ControllerEventHandlerSet& eventHandlers() const { return FHandlers; }

  void initSingleInstance();
  // Polled by the GUI timer: a pending signal of a secondary instance.
  void checkSingleInstanceSignal();

  // (Re)loads the OEM tree; fatal when no OEM file loads and passes validation.
  void loadOEM();
  // (Re)loads the user settings tree, saving the previous one first.
  void initConfiguration();
  // (Re)creates the translation manager; fatal when none can be made.
  void loadTranslations(bool force);

  // Typed settings with the OEM's "DefaultConfig/<key>" as default.
  bool hasIntegerSetting(const std::string& key) const;
  int integerSetting(const std::string& key, int defaultValue) const;
  bool hasStringSetting(const std::string& key) const;
  std::string stringSetting(const std::string& key, const std::string& defaultValue) const;
  bool hasFloatSetting(const std::string& key) const;
  float floatSetting(const std::string& key, float defaultValue) const;

  // The debug log. Without a user settings tree the two setters act for this
  // run only.
  bool debugLogEnabled() const;
  std::string debugLogFile() const;
  void applyDebugLog();
  void setDebugLog(bool on);
  void setDebugLogFile(const std::string& name);

  std::string expandPathVariables(const std::string& text) const;

  // Nothing is written to a device while a scan or save reads it: from
  // beginDeferredWrites until endDeferredWrites, a settings file and a debug
  // log file that `holds` places on that device are left alone; settings
  // saves wait, log lines are kept in memory (the last ones dropped and
  // counted beyond a bound), and switching the log on or to another file
  // waits. The end writes what waited. GUI thread only.
  void beginDeferredWrites(const std::function<bool(const std::string& path)>& holds);
  void endDeferredWrites();
  bool settingsWritesDeferred() const { return FSettingsDeferred; }
  bool logWritesDeferred() const { return FLogDeferred; }

  // The launcher of OEM "Settings/OSXSUDO" beside the executable when it can
  // give this user administrator rights; empty for root, without the OEM key
  // or without the launcher.
  std::string adminRestartProgram() const;
  // The user asked for administrator rights: saves the settings, lets go of
  // the single-instance lock and runs the launcher in place of this process,
  // handing it the wizard's place (the program started again, with rights
  // or without, gets it as its "--restart=" argument). Returns (false) only
  // when that cannot happen; the program goes on.
  [[nodiscard]] bool restartAsAdmin(const RestartState& state);
  // Why this run has no administrator rights after a restart that asked for
  // them (None otherwise), and the place the run before it left.
  AdminRefusal adminRefusal() const { return FFacts.adminRefusal; }
  const std::optional<RestartState>& restartState() const { return FFacts.restartState; }
  // Who the files and folders saved for the user belong to: after the
  // restart with rights, the user who asked for them (restartedUser);
  // otherwise the process itself. ownerHome is that user's home folder,
  // empty when there is no such user (HOME is root's after the restart).
  const Files::FileOwner& fileOwner() const { return FFileOwner; }
  const std::string& ownerHome() const { return FOwnerHome; }

  void addToSearchPath(const std::string& folder);
  void addToSearchPath(const std::wstring& folder);
  // The first folder of the search path holding a regular file (a folder)
  // of that name; empty when none does.
  std::wstring findFile(const std::wstring& name) const;
  std::wstring findDirectory(const std::wstring& name) const;

  // Texts of the current translation manager.
  std::string expand(const std::string& id, const Translation::VariableSet& variables);
  std::wstring expandw(const std::string& id, const Translation::VariableSet& variables);
  // Expands "ResultCode." + every result code's name so that definition and
  // sample collection record them.
  void expandResultCodes();

  // Shutdown steps, also used by the destructor.
  void saveConfiguration();
  void unloadConfiguration();
  void unloadOEM();
  void unloadTranslations();
  void releaseSingleInstance();

  const std::string& debugBasePath() const { return FDebugBasePath; }
  const std::string& applicationRootPath() const { return FPaths.applicationRootPath; }
  const std::string& applicationExecutablePath() const { return FPaths.applicationExecutablePath; }
  const std::string& applicationResourcePath() const { return FPaths.applicationResourcePath; }
  const std::string& userDataPath() const { return FPaths.userDataPath; }
  const std::string& appUserDataPath() const { return FPaths.appUserDataPath; }
  const std::string& userHomePath() const { return FPaths.userHomePath; }
  const std::string& executableNameWithoutPath() const { return FPaths.executableNameWithoutPath; }
  const std::string& startupPath() const { return FPaths.startupPath; }
  std::string executablePath() const { return FPaths.executablePath(); }
  const std::string& applicationVersion() const { return FApplicationVersion; }
  const std::string& applicationVersionFull() const { return FApplicationVersionFull; }

  bool hasOEM() const { return FOEM != nullptr; }
  OEM::Configuration& oem() { return *FOEM; }
  const OEM::Configuration& oem() const { return *FOEM; }
  bool hasConfiguration() const { return FConfig != nullptr; }
  Configuration::Group& config() { return *FConfig; }
  bool hasTranslationManager() const { return FTranslations != nullptr; }
  Translation::TranslationManager& translations() { return *FTranslations; }
  bool hasSingleInstance() const { return FSingleInstance != nullptr; }

private:
  void initializeSystemInfo();
  void chooseFileOwner();
  // The tree of the first candidate that loads and passes validation; else
  // null and, in `fault`, the first candidate's reason for passing it over.
  std::unique_ptr<OEM::Configuration> loadOEMConfiguration(std::string& fault);
  std::unique_ptr<Configuration::Group> loadConfiguration();
  std::unique_ptr<Translation::TranslationManager> createTranslationManager(bool force);
  [[nodiscard]] bool initHomePath();
  [[nodiscard]] bool initAppDataPath();
  void replayHeldRecords();
  // Starts the program again through the OEM's "Settings/OSXSUDO" launcher
  // (beside the executable) unless we are root, there is no launcher, or the
  // user already declined; returns when the program goes on as it is.
  void restartAsAdminIfNeeded();
  // execv of [program, executablePath(), the state's "--restart=" argument
  // with our real user id]; returns after logging its failure.
  void replaceWithAdminRestart(const std::string& program, RestartState state);
  std::string oemString(const std::string& path) const;
  // OEM "Settings/ConfigFile" with a leading "~" as the home folder; empty
  // when there is no home folder to put there.
  std::string configFileName() const;

  bool FInitialized = false;
  bool FNoLogging;
  std::string FDebugBasePath;
  SystemFacts FFacts;
  Files::FileOwner FFileOwner;
  std::string FOwnerHome;
  ApplicationPaths FPaths;
  std::string FOEMFileName;
  std::unique_ptr<ControllerSingleInstance> FSingleInstance;
  std::unique_ptr<OEM::Configuration> FOEM;
  std::unique_ptr<Configuration::Group> FConfig;
  std::unique_ptr<Translation::TranslationManager> FTranslations;
  std::list<std::wstring> FSearchPath;
  std::string FApplicationVersion;
  std::string FApplicationVersionFull;
  // Nothing on Linux sets it; logged as four 16-bit parts.
  std::uint64_t FOSVersion = 0;
  ControllerEventHandlerSet FHandlers;
  // This run's choices when there is no settings tree to keep them.
  std::optional<bool> FDebugLogThisRun;
  std::optional<std::string> FDebugLogFileThisRun;
  std::shared_ptr<Log::LogDispatcher> FPreviousGlobalSink;
  std::shared_ptr<Log::LogDispatcherHold> FHoldSink;
  std::shared_ptr<Log::LogDispatcherFile> FFileSink;
  std::shared_ptr<Log::LogDispatcherMultiplex> FMultiplexSink;
  // Writes held back while a device that holds their files is being read.
  bool FSettingsDeferred = false;
  bool FSettingsSavePending = false;
  bool FLogDeferred = false;
  std::shared_ptr<Log::LogDispatcherHold> FDeferredLogSink;
};

// The one controller of the process while it exists (set first in the
// constructor, cleared first in the destructor); null otherwise.
extern Controller* globalController;

}  // namespace Application

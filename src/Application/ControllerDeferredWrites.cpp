#include "Application/Controller.h"

#include "Foundation/Log.h"
#include "Foundation/LogDispatcherFile.h"
#include "Foundation/LogDispatcherHold.h"
#include "Foundation/LogDispatcherMultiplex.h"

namespace Application {

namespace {

// Lines a long scan may log while its log file waits; beyond them the hold
// only counts, so memory stays flat.
constexpr std::size_t deferredLogRecords = 100000;

}  // namespace

void Controller::beginDeferredWrites(const std::function<bool(const std::string& path)>& holds) {
  if (FSettingsDeferred || FLogDeferred) return;
  const std::string settings = configFileName();
  FSettingsDeferred = !settings.empty() && holds(settings);
  if (FSettingsDeferred) LOG_DEBUG << "Settings are kept in memory: " << settings << " is on the device being read";
  if (FNoLogging) return;
  const std::string logFile = debugLogFile();
  FLogDeferred = !logFile.empty() && holds(logFile);
  if (!FLogDeferred) return;
  LOG_DEBUG << "Log lines are kept in memory: " << logFile << " is on the device being read";
  if (!FFileSink) return;
  // Added before the file goes, so that no line falls between the two.
  FDeferredLogSink = std::make_shared<Log::LogDispatcherHold>(deferredLogRecords);
  FMultiplexSink->addDispatcher(FDeferredLogSink);
  FMultiplexSink->removeDispatcher(FFileSink);
}

void Controller::endDeferredWrites() {
  const bool settingsDeferred = FSettingsDeferred;
  const bool logDeferred = FLogDeferred;
  FSettingsDeferred = false;
  FLogDeferred = false;
  if (settingsDeferred && FSettingsSavePending) {
    FSettingsSavePending = false;
    saveConfiguration();
  }
  if (!logDeferred) return;
  if (FDeferredLogSink) {
    if (FFileSink) {
      FDeferredLogSink->dispatchThrough(FFileSink);
      FMultiplexSink->addDispatcher(FFileSink);
    }
    FMultiplexSink->removeDispatcher(FDeferredLogSink);
    FDeferredLogSink.reset();
  }
  // What the user switched meanwhile (log on or off, another file).
  applyDebugLog();
}

}  // namespace Application

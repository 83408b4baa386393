#include "Application/Controller.h"

#include "Configuration/Group.h"
#include "Configuration/OEM/Configuration.h"
#include "Configuration/Value.h"
#include "Foundation/Log.h"
#include "Foundation/LogDispatcherFile.h"
#include "Foundation/LogDispatcherHold.h"
#include "Foundation/LogDispatcherMultiplex.h"
#include "Foundation/PathNames.h"
#include "Foundation/UnicodeConversion.h"

#include <cstring>

namespace Application {

bool Controller::debugLogEnabled() const {
  if (FDebugLogThisRun) return *FDebugLogThisRun;
  if (FConfig) {
    if (const Configuration::Value* value = FConfig->findValue("DebugLog")) return value->asInteger() != 0;
  }
  if (FOEM && FOEM->valueExists("Settings/DebugLogDefault"))
    return FOEM->value("Settings/DebugLogDefault")->value().getBool();
  return false;
}

std::string Controller::debugLogFile() const {
  if (FDebugLogFileThisRun) return *FDebugLogFileThisRun;
  if (FConfig) {
    if (const Configuration::Value* value = FConfig->findValue("DebugLogFile")) return value->asString();
  }
  std::string name = "debug.log";
  if (FOEM && FOEM->valueExists("Settings/DefaultDebugLogFileName"))
    name = FOEM->value("Settings/DefaultDebugLogFileName")->value().getString();
  std::string path = FPaths.userHomePath + "\\" + name;
  Files::normalizeSeparators(path);
  return path;
}

void Controller::applyDebugLog() {
  if (FNoLogging) return;
  // Opening or switching the file waits until the device is no longer read.
  if (FLogDeferred) return;
  if (!FConfig && !FDebugLogThisRun && !FDebugLogFileThisRun) return;
  if (!debugLogEnabled()) {
    if (FFileSink) {
      FMultiplexSink->removeDispatcher(FFileSink);
      FFileSink.reset();
    }
    return;
  }
  const std::string file = debugLogFile();
  const std::wstring wideFile = Utils::utf8ToWide(file);
  if (FFileSink && FFileSink->fileName() == wideFile) return;
  if (FFileSink) {
    FMultiplexSink->removeDispatcher(FFileSink);
    FFileSink.reset();
  }
  if (file.empty()) return;
  auto sink = std::make_shared<Log::LogDispatcherFile>(wideFile);
  if (!sink->isOpen()) {
    // Refused or impossible (a link, another user's file, no folder): the
    // records stay held for a file that works.
    LOG_ERROR << "Could not open the debug log file " << file << ": " << std::strerror(sink->openError());
    return;
  }
  FFileSink = std::move(sink);
  FMultiplexSink->addDispatcher(FFileSink);
  replayHeldRecords();
}

void Controller::replayHeldRecords() {
  if (!FHoldSink) return;
  FHoldSink->dispatchThrough(FFileSink);
  FMultiplexSink->removeDispatcher(FHoldSink);
  FHoldSink.reset();
}

void Controller::setDebugLog(bool on) {
  if (FConfig)
    FConfig->value("DebugLog")->set(on ? 1 : 0);
  else
    FDebugLogThisRun = on;
  applyDebugLog();
}

void Controller::setDebugLogFile(const std::string& name) {
  if (FConfig)
    FConfig->value("DebugLogFile")->set(name);
  else
    FDebugLogFileThisRun = name;
  applyDebugLog();
}

}  // namespace Application

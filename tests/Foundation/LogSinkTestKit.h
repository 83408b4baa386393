#pragma once

#include "Foundation/LogDispatcher.h"
#include "Foundation/LogFormat.h"
#include "Foundation/Loggable.h"

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace LogSinkTestKit {

// A record with a fixed message and no instance; time and thread are stamped
// as for any record.
class Record : public Log::Loggable {
public:
  explicit Record(std::string message, Log::ELogLevel level = Log::llInfo)
      : Loggable("work", "src/Work.cpp", 12, level), FMessage(std::move(message)) {}
  std::string instanceText() const override { return "this=[Global:]"; }
  std::string messageText() const override { return FMessage; }

private:
  std::string FMessage;
};

// Keeps each record it is given as its whole formatted line; can run a hook
// inside dispatch, on the dispatching thread.
class RecordingSink : public Log::LogDispatcher {
public:
  explicit RecordingSink(int level = Log::llTrace) : LogDispatcher(level) {}

  void dispatch(const Log::Loggable& record) override {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FLines.push_back(Log::formatLogLine(record, true));
      FMessages.push_back(record.messageText());
    }
    if (FOnDispatch) FOnDispatch();
  }
  void flush() override {
    std::lock_guard<std::mutex> lock(FMutex);
    ++FFlushes;
  }

  std::vector<std::string> messages() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FMessages;
  }
  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FLines;
  }
  int flushes() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FFlushes;
  }

  std::function<void()> FOnDispatch;

private:
  mutable std::mutex FMutex;
  std::vector<std::string> FLines;
  std::vector<std::string> FMessages;
  int FFlushes = 0;
};

}  // namespace LogSinkTestKit

#include "LogCapture.h"

#include "Foundation/LogFormat.h"
#include "Foundation/Loggable.h"

#include <mutex>

namespace TestKit {

class LogCapture::Sink : public Log::LogDispatcher {
public:
  void dispatch(const Log::Loggable& record) override {
    std::string line = Log::formatLogLine(record, true);
    std::string message = record.instanceText() + ": " + record.messageText();
    std::lock_guard<std::mutex> lock(FLock);
    FLines.push_back(std::move(line));
    FMessages.push_back(std::move(message));
  }
  void flush() override {}

  std::mutex FLock;
  std::vector<std::string> FLines;
  std::vector<std::string> FMessages;
};

LogCapture::LogCapture() : FSink(std::make_shared<Sink>()), FPrevious(Log::globalDispatcher) {
  Log::globalDispatcher = FSink;
}

LogCapture::~LogCapture() { Log::globalDispatcher = FPrevious; }

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(FSink->FLock);
  return FSink->FLines;
}

std::vector<std::string> LogCapture::messages() const {
  std::lock_guard<std::mutex> lock(FSink->FLock);
  return FSink->FMessages;
}

void LogCapture::clear() {
  std::lock_guard<std::mutex> lock(FSink->FLock);
  FSink->FLines.clear();
  FSink->FMessages.clear();
}

}  // namespace TestKit

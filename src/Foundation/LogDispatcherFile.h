#pragma once

#include "Foundation/LogDispatcher.h"

#include <memory>
#include <mutex>
#include <string>

namespace Files {
class File;
}

namespace Log {

class Loggable;

// Writes each record, with its instance text, as one line to a log file that
// it creates anew (a previous file of that name is removed first), creating
// the missing folders of its path. By default every line is flushed, so the
// log is complete up to the last line if the process dies. A file that cannot
// be created leaves a sink that silently drops every record; write failures
// are ignored. dispatch and flush are thread-safe; setFileName and
// setAutoFlush are for times when no other thread logs.
class LogDispatcherFile : public LogDispatcher {
public:
  explicit LogDispatcherFile(const std::wstring& fileName);
  ~LogDispatcherFile() override;

  void dispatch(const Loggable& record) override;
  void flush() override;

  const std::wstring& fileName() const { return FFileName; }
  // Switches to another file (created, or truncated when it exists); nothing
  // happens when the name is the current one and its file is held.
  void setFileName(const std::wstring& fileName);
  // Switching it on flushes what is buffered.
  void setAutoFlush(bool autoFlush);

private:
  bool isWritable() const;
  void createFile();

  std::recursive_mutex FMutex;
  std::wstring FFileName;
  std::shared_ptr<Files::File> FFile;  // empty when no file could be created
  bool FAutoFlush = true;
};

}  // namespace Log

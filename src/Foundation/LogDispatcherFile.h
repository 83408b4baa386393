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
// it starts empty, creating the missing folders of its path. The name is the
// user's choice and may sit in a shared place, so the file is opened the way
// Files::File::createPrivate does: never through a symbolic link, made
// 0600, and cut only when it is a regular file of this user; anything else
// stays untouched. By default every line is flushed, so the log is complete
// up to the last line if the process dies. A file that cannot be opened
// leaves a sink that drops every record (isOpen, openError tell the owner);
// write failures are ignored. dispatch and flush are thread-safe; setFileName
// and setAutoFlush are for times when no other thread logs.
class LogDispatcherFile : public LogDispatcher {
public:
  explicit LogDispatcherFile(const std::wstring& fileName);
  ~LogDispatcherFile() override;

  void dispatch(const Loggable& record) override;
  void flush() override;

  const std::wstring& fileName() const { return FFileName; }
  bool isOpen() const;
  // The errno of the failed open (ELOOP for a link, EPERM for a file that is
  // not this user's own regular file); 0 while a file is open.
  int openError() const;
  // Switches to another file (created, or emptied when it exists); nothing
  // happens when the name is the current one and its file is held.
  void setFileName(const std::wstring& fileName);
  // Switching it on flushes what is buffered.
  void setAutoFlush(bool autoFlush);

private:
  bool isWritable() const;
  void createFile();

  mutable std::recursive_mutex FMutex;
  std::wstring FFileName;
  std::shared_ptr<Files::File> FFile;  // empty when no file could be opened
  int FOpenError = 0;
  bool FAutoFlush = true;
};

}  // namespace Log

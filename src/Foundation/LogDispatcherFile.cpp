#include "Foundation/LogDispatcherFile.h"

#include "Foundation/File.h"
#include "Foundation/FileSystem.h"
#include "Foundation/LogFormat.h"
#include "Foundation/Loggable.h"
#include "Foundation/PathNames.h"

#include <cerrno>

namespace Log {

LogDispatcherFile::LogDispatcherFile(const std::wstring& fileName) : FFileName(fileName) { createFile(); }

LogDispatcherFile::~LogDispatcherFile() = default;

bool LogDispatcherFile::isWritable() const { return FFile && FFile->isOpen(); }

bool LogDispatcherFile::isOpen() const {
  std::lock_guard<std::recursive_mutex> lock(FMutex);
  return isWritable();
}

int LogDispatcherFile::openError() const {
  std::lock_guard<std::recursive_mutex> lock(FMutex);
  return FOpenError;
}

void LogDispatcherFile::createFile() {
  // A folder that cannot be made fails the create below, and openError
  // tells why: the log has no other place to say it.
  (void)Files::createPath(Files::directoryOf(FFileName));
  auto file = std::make_shared<Files::File>(FFileName);
  if (file->createPrivate()) {
    FFile = std::move(file);
    FOpenError = 0;
  } else {
    FOpenError = file->lastError() != 0 ? file->lastError() : EIO;
  }
}

void LogDispatcherFile::dispatch(const Loggable& record) {
  // Formatted outside the lock: only the write is serialised.
  const std::string line = formatLogLine(record, true) + "\n";
  std::lock_guard<std::recursive_mutex> lock(FMutex);
  if (!isWritable()) return;
  // A log that cannot be written has nowhere to say so.
  (void)FFile->write(line.data(), static_cast<std::uint32_t>(line.size()));
  if (FAutoFlush) (void)FFile->flush();
}

void LogDispatcherFile::flush() {
  std::lock_guard<std::recursive_mutex> lock(FMutex);
  if (isWritable()) (void)FFile->flush();  // as in dispatch
}

void LogDispatcherFile::setFileName(const std::wstring& fileName) {
  if (fileName == FFileName && FFile) return;
  if (FFile) (void)FFile->close();  // as in dispatch
  FFile.reset();
  FFileName = fileName;
  createFile();
}

void LogDispatcherFile::setAutoFlush(bool autoFlush) {
  if (autoFlush == FAutoFlush) return;
  FAutoFlush = autoFlush;
  if (FAutoFlush && isWritable()) (void)FFile->flush();  // as in dispatch
}

}  // namespace Log

#include "Recovery/FileWriter.h"

#include "Foundation/PendingRemovals.h"

#include <cerrno>

namespace VXApp {

FileWriter::FileWriter(Files::File* file) : FFile(file), FFileName(file != nullptr ? file->name() : std::string()) {}

FileWriter::~FileWriter() { abort(); }

ErrorCodes::EResult FileWriter::resultOfError(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ErrorCodes::resOutOfSpace;
    case EROFS: return ErrorCodes::resReadOnly;
    case EACCES:
    case EPERM: return ErrorCodes::resAccessDenied;
    default: return ErrorCodes::resIOError;
  }
}

bool FileWriter::write(const void* data, std::uint32_t length) {
  if (FFile == nullptr) return false;
  // The file is written from its start. The rewind waits for the first write,
  // on the writer thread: a stream's first seek also sets up its buffer, a
  // cost the scan thread paid for every found file.
  if (!FRewound) {
    FRewound = true;
    if (!FFile->seekTo(0)) {
      failWith(FFile->lastError());
      return false;
    }
  }
  if (FFile->write(data, length) == length) {
    FWritten += length;
    return true;
  }
  failWith(FFile->lastError());
  return false;
}

void FileWriter::abort() {
  if (FFile == nullptr) return;
  // Its data is the user's: a file that cannot go now goes at exit.
  Files::removeOrRetryAtExit(*FFile);
  delete FFile;
  FFile = nullptr;
}

void FileWriter::finish() {
  if (FFile == nullptr) return;
  if (!FFile->flush()) {
    failWith(FFile->lastError());
    return;
  }
  if (FWritten < FSizeAtFinish && !FFile->setSize(FSizeAtFinish)) failWith(FFile->lastError());
}

Files::File* FileWriter::detachFile() {
  Files::File* file = FFile;
  FFile = nullptr;
  return file;
}

}  // namespace VXApp

#include "VXApp/FileWriter.h"

namespace VXApp {

FileWriter::FileWriter(Files::File* file) : FFile(file), FFileName(file != nullptr ? file->name() : std::string()) {
  if (FFile != nullptr) FFile->seekTo(0);
}

FileWriter::~FileWriter() { abort(); }

bool FileWriter::write(const void* data, std::uint32_t length) {
  if (FFile == nullptr) return false;
  if (FFile->write(data, length) == length) return true;
  FWriteFailed = true;
  return false;
}

void FileWriter::abort() {
  if (FFile == nullptr) return;
  FFile->close();
  FFile->remove();
  delete FFile;
  FFile = nullptr;
}

void FileWriter::finish() {
  if (FFile == nullptr) return;
  if (!FFile->flush()) FWriteFailed = true;
}

Files::File* FileWriter::detachFile() {
  Files::File* file = FFile;
  FFile = nullptr;
  return file;
}

}  // namespace VXApp

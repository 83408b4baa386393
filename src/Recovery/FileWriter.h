#pragma once

#include <cstdint>
#include <string>

#include "Engine/FileWriter.h"
#include "Foundation/File.h"

namespace VXApp {

// The engine's sink for one found file: writes it into its work file. The
// scan thread takes the finished file out with detachFile; a writer that still
// holds its file when aborted or destroyed deletes it, so an abandoned work
// file never stays behind. One thread at a time; no lock of its own.
class FileWriter : public VX::FileWriter {
 public:
  // Takes ownership of an open, writable work file, which the first write
  // rewinds.
  explicit FileWriter(Files::File* file);
  ~FileWriter() override;
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  [[nodiscard]] bool write(const void* data, std::uint32_t length) override;
  // Why the last write or the final flush failed (resOutOfSpace for a full
  // disk, resReadOnly, resAccessDenied, resIOError); resOK before that.
  ErrorCodes::EResult writeError() const override { return FWriteError; }
  void abort() override;
  // Hands the buffered bytes to the system; a failure there (a full disk) is
  // kept in writeFailed, since the engine takes no answer from finish. A file
  // given sizeAtFinish that got fewer bytes is then set to that size.
  void finish() override;
  // The size the work file must have once finished (made unsized, see
  // WorkDirectories::Sizing).
  void sizeAtFinish(std::uint64_t size) { FSizeAtFinish = size; }

  // The held file, which stays open; the writer forgets it.
  Files::File* detachFile();
  const std::string& fileName() const { return FFileName; }
  // True when a write or the final flush failed: the work file is incomplete.
  bool writeFailed() const { return FWriteError != ErrorCodes::resOK; }

  // The result a failed write or flush with this errno stands for.
  static ErrorCodes::EResult resultOfError(int error);

 protected:
  // Records a failure of the work file with the errno that says why.
  void failWith(int error) { FWriteError = resultOfError(error); }

 private:
  Files::File* FFile;
  std::string FFileName;
  ErrorCodes::EResult FWriteError = ErrorCodes::resOK;
  std::uint64_t FWritten = 0;
  std::uint64_t FSizeAtFinish = 0;
  bool FRewound = false;
};

}  // namespace VXApp

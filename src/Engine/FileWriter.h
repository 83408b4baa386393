#pragma once

#include "Foundation/ErrorCodes.h"

#include <cstdint>

namespace Utils {
class RandomAccessStream;
}

namespace VX {

// The destination of one found file, supplied by the event handler. The
// engine's writer thread calls write any number of times with the file's bytes
// in file order, then exactly one of abort or finish; afterwards the writer goes
// back to the handler through the completed or canceled event and the engine
// never touches it again. All three calls come from the writer thread.
class FileWriter {
 public:
  virtual ~FileWriter() = default;
  // True when all `length` bytes were taken; false stops this file (it is then
  // aborted). The bytes lie in the read cache and are valid during the call only.
  [[nodiscard]] virtual bool write(const void* data, std::uint32_t length) = 0;
  // Why the last write answered false, when the destination failed
  // (resOutOfSpace for a full disk, resIOError ...); resOK when the writer
  // just stopped the file. A failure is reported to the event handler.
  virtual ErrorCodes::EResult writeError() const { return ErrorCodes::resOK; }
  // The file was not written completely.
  virtual void abort() = 0;
  // Every byte of the file was written.
  virtual void finish() = 0;

  // A writer that reads the found file where it lies instead of taking a
  // copy (its type, say, when the file stays on the device until saved):
  // the writer thread calls readInPlace once instead of write, with the
  // file's bytes as a read-only stream through the scan's read cache, so
  // the device is not read a second time for it; then finish, or abort
  // when it answered false. Such a file writes nothing, so it does not
  // count against the scan's output bound.
  virtual bool readsInPlace() const { return false; }
  // The stream is valid during the call only; reads of bytes that cannot be
  // read come back short.
  [[nodiscard]] virtual bool readInPlace(Utils::RandomAccessStream& bytes) {
    (void)bytes;
    return false;
  }
};

}  // namespace VX

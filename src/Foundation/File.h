#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "Foundation/RandomAccessStream.h"

namespace Files {
class FileOwner;
}

namespace Files {

// The program's one class for reading and writing ordinary files: a thin
// object over a C library stream with 64-bit positions. Nothing throws; a
// failure answers its failure value (-1 for positions, 0 for counts, false)
// and keeps the reason in lastError(): EINVAL for misuse of the object (already
// open, not open, an unknown seek origin), otherwise the C library's errno.
// Construction never touches the file system. One thread at a time.
class File : public Utils::RandomAccessStream {
 public:
  // The name is used byte for byte, whatever its encoding.
  explicit File(const std::string& name);
  // Converted to UTF-8, whatever the process locale.
  explicit File(const std::wstring& name);
  ~File() override;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens the existing file for reading, or for reading and writing.
  [[nodiscard]] bool open(bool writable);
  // Creates the file, or truncates an existing one, for reading and writing.
  [[nodiscard]] bool create();
  // Creates a new file for reading and writing with the given permission bits;
  // fails (EEXIST) when anything, a symbolic link included, already has the
  // name. For work and temporary files in shared folders.
  [[nodiscard]] bool createExclusive(unsigned permissions = 0600);
  // Opens the file for reading and writing and empties it, creating it with
  // mode 0600 when missing and setting an existing one to 0600 (what it will
  // hold is private). Never through a symbolic link (ELOOP), and refused
  // (EPERM) before anything is cut when the name holds anything but a regular
  // file owned by the effective user: for a file at a name the user chose,
  // which someone else may have prepared.
  [[nodiscard]] bool createPrivate();
  // Opens the file for reading and writing and empties it, creating it when
  // missing with the mode the umask leaves of 0666, for a file the user
  // chose and keeps (an image of a device). Never through a symbolic link;
  // refused (EPERM) before anything is cut for anything but a regular file
  // of the effective user or of the owner's user. A file made here is given
  // to the owner (a failure there fails the call, the empty file stays); an
  // existing one keeps its mode and owner.
  [[nodiscard]] bool createForUser(const FileOwner& owner);
  bool isOpen() const { return FHandle != nullptr; }
  // The descriptor under the stream, or -1 when not open: for mapping the
  // file read-only or reserving its blocks. Reads, writes and seeks go
  // through the object, never through it.
  int descriptor() const;
  // Deletes the file by name; refused (EINVAL) while open.
  [[nodiscard]] bool remove();
  // Hands buffered data to the system. False, with the error kept, when a
  // write that was buffered failed (a full disk shows up here or in close).
  [[nodiscard]] bool flush();
  // False when not open (EINVAL) or when buffered data could not be written.
  [[nodiscard]] bool close();

  const std::string& name() const { return FName; }
  int lastError() override { return FLastError; }
  // The mode of the last successful open or create; close does not reset it.
  bool isWritable() override { return FWritable; }
  std::int64_t position() override;
  // The length; the position is left where it was.
  std::int64_t size() override;
  std::int64_t seek(std::int64_t offset, int origin) override;
  // A seek from the beginning; true when the position is then `offset` (also
  // past the end of the file).
  [[nodiscard]] bool seekTo(std::uint64_t offset);
  // The count read; 0 at the end of the file with lastError 0, or 0 with the
  // error number when reading failed.
  [[nodiscard]] std::uint32_t read(void* buffer, std::uint32_t length) override;
  [[nodiscard]] std::uint32_t write(const void* data, std::uint32_t length) override;
  // Cuts or extends (with zero bytes) the file; buffered writes are flushed
  // first so they cannot extend it again afterwards.
  [[nodiscard]] bool setSize(std::uint64_t length) override;

 private:
  enum class Transfer { none, reading, writing };
  [[nodiscard]] bool openStream(std::FILE* handle, bool writable);
  [[nodiscard]] bool fail(int error);
  std::int64_t failPosition(int error);
  std::uint32_t failCount(int error);
  // A C stream needs a positioning call between a read and a write.
  void switchTo(Transfer transfer);

  int FLastError = 0;
  bool FWritable = false;
  std::string FName;
  std::FILE* FHandle = nullptr;
  Transfer FLastTransfer = Transfer::none;
};

}  // namespace Files

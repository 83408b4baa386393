#include "Foundation/File.h"

#include "Foundation/FileOwner.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

#include "Foundation/UnicodeConversion.h"

namespace Files {

namespace {
// Errors the C library reported without setting errno still need a number.
int errnoOr(int fallback) { return errno != 0 ? errno : fallback; }
}  // namespace

File::File(const std::string& name) : FName(name) {}

File::File(const std::wstring& name) : FName(Utils::wideToUtf8(name)) {}

File::~File() {
  if (FHandle != nullptr) std::fclose(FHandle);
}

bool File::fail(int error) {
  FLastError = error;
  return false;
}

std::int64_t File::failPosition(int error) {
  FLastError = error;
  return -1;
}

std::uint32_t File::failCount(int error) {
  FLastError = error;
  return 0;
}

bool File::openStream(std::FILE* handle, bool writable) {
  if (handle == nullptr) return fail(errnoOr(EIO));
  FHandle = handle;
  FWritable = writable;
  FLastTransfer = Transfer::none;
  FLastError = 0;
  return true;
}

// "e": close-on-exec, so child processes do not inherit our files.
bool File::open(bool writable) {
  if (FHandle != nullptr) return fail(EINVAL);
  return openStream(std::fopen(FName.c_str(), writable ? "r+be" : "rbe"), writable);
}

bool File::create() {
  if (FHandle != nullptr) return fail(EINVAL);
  return openStream(std::fopen(FName.c_str(), "w+be"), true);
}

bool File::createExclusive(unsigned permissions) {
  if (FHandle != nullptr) return fail(EINVAL);
  const int fd = ::open(FName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
  if (fd < 0) return fail(errno);
  std::FILE* handle = ::fdopen(fd, "w+b");
  if (handle == nullptr) {
    const int error = errno;
    ::close(fd);
    ::unlink(FName.c_str());
    return fail(error);
  }
  return openStream(handle, true);
}

bool File::createPrivate() {
  if (FHandle != nullptr) return fail(EINVAL);
  // No O_TRUNC: the file is cut only after it has been checked.
  const int fd = ::open(FName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) return fail(errno);
  struct stat info {};
  int error = 0;
  if (::fstat(fd, &info) != 0)
    error = errno;
  else if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
    error = EPERM;
  // An existing file keeps its mode through open: narrow it like a new one,
  // on the descriptor, so a name swapped meanwhile cannot redirect it.
  else if ((info.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0)
    error = errno;
  else if (::ftruncate(fd, 0) != 0)
    error = errno;
  std::FILE* handle = error == 0 ? ::fdopen(fd, "w+b") : nullptr;
  if (handle == nullptr) {
    if (error == 0) error = errno;
    ::close(fd);
    return fail(error);
  }
  return openStream(handle, true);
}

bool File::createForUser(const FileOwner& owner) {
  if (FHandle != nullptr) return fail(EINVAL);
  // No O_TRUNC: the file is cut only after it has been checked.
  const int fd = ::open(FName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return fail(errno);
  struct stat info {};
  int error = 0;
  if (::fstat(fd, &info) != 0)
    error = errno;
  else if (!S_ISREG(info.st_mode) || (info.st_uid != ::geteuid() && !(owner.handsOver() && info.st_uid == owner.uid())))
    error = EPERM;
  else if (::ftruncate(fd, 0) != 0)
    error = errno;
  else if (info.st_uid == ::geteuid())
    error = owner.giveTo(fd);
  std::FILE* handle = error == 0 ? ::fdopen(fd, "w+b") : nullptr;
  if (handle == nullptr) {
    if (error == 0) error = errno;
    ::close(fd);
    return fail(error);
  }
  return openStream(handle, true);
}

bool File::remove() {
  if (FHandle != nullptr) return fail(EINVAL);
  if (::unlink(FName.c_str()) != 0) return fail(errno);
  return true;
}

bool File::flush() {
  if (FHandle == nullptr) return true;
  if (std::fflush(FHandle) != 0) return fail(errnoOr(EIO));
  return true;
}

bool File::close() {
  if (FHandle == nullptr) return fail(EINVAL);
  errno = 0;
  const int result = std::fclose(FHandle);
  FHandle = nullptr;
  if (result != 0) return fail(errnoOr(EIO));
  FLastError = 0;
  return true;
}

void File::switchTo(Transfer transfer) {
  if (FLastTransfer != Transfer::none && FLastTransfer != transfer) ::fseeko(FHandle, 0, SEEK_CUR);
  FLastTransfer = transfer;
}

std::int64_t File::position() {
  if (FHandle == nullptr) return failPosition(EINVAL);
  const off_t result = ::ftello(FHandle);
  if (result < 0) return failPosition(errnoOr(EIO));
  FLastError = 0;
  return result;
}

int File::descriptor() const { return FHandle != nullptr ? ::fileno(FHandle) : -1; }

std::int64_t File::size() {
  if (FHandle == nullptr) return failPosition(EINVAL);
  // A regular file tells its size without a seek, which would throw away
  // the stream's read buffer; bytes still in the write buffer count too.
  if (::__fwriting(FHandle) != 0 && std::fflush(FHandle) != 0) return failPosition(errnoOr(EIO));
  struct stat info {};
  if (::fstat(::fileno(FHandle), &info) == 0 && S_ISREG(info.st_mode)) {
    FLastError = 0;
    return info.st_size;
  }
  const off_t here = ::ftello(FHandle);
  if (here < 0 || ::fseeko(FHandle, 0, SEEK_END) != 0) return failPosition(errnoOr(EIO));
  FLastTransfer = Transfer::none;
  const off_t end = ::ftello(FHandle);
  if (end < 0 || ::fseeko(FHandle, here, SEEK_SET) != 0) return failPosition(errnoOr(EIO));
  FLastError = 0;
  return end;
}

std::int64_t File::seek(std::int64_t offset, int origin) {
  int whence;
  switch (origin) {
    case seekBegin: whence = SEEK_SET; break;
    case seekCurrent: whence = SEEK_CUR; break;
    case seekEnd: whence = SEEK_END; break;
    default: return failPosition(EINVAL);
  }
  if (FHandle == nullptr) return failPosition(EINVAL);
  if (::fseeko(FHandle, static_cast<off_t>(offset), whence) != 0) return failPosition(errnoOr(EINVAL));
  FLastTransfer = Transfer::none;
  return position();
}

bool File::seekTo(std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return fail(EINVAL);
  return seek(static_cast<std::int64_t>(offset), seekBegin) == static_cast<std::int64_t>(offset);
}

std::uint32_t File::read(void* buffer, std::uint32_t length) {
  if (FHandle == nullptr) return failCount(EINVAL);
  switchTo(Transfer::reading);
  // Cleared first so that neither an old stream flag nor an old errno is
  // mistaken for a failure of this read.
  std::clearerr(FHandle);
  errno = 0;
  const std::size_t count = std::fread(buffer, 1, length, FHandle);
  if (count != 0 || !std::ferror(FHandle))
    FLastError = 0;
  else
    FLastError = errnoOr(EIO);
  return static_cast<std::uint32_t>(count);
}

std::uint32_t File::write(const void* data, std::uint32_t length) {
  if (FHandle == nullptr) return failCount(EINVAL);
  switchTo(Transfer::writing);
  std::clearerr(FHandle);
  errno = 0;
  const std::size_t count = std::fwrite(data, 1, length, FHandle);
  // A short count is a failure too (a full disk part-way): its reason is kept.
  if (count == length)
    FLastError = 0;
  else
    FLastError = errnoOr(EIO);
  return static_cast<std::uint32_t>(count);
}

bool File::setSize(std::uint64_t length) {
  if (FHandle == nullptr) return fail(EINVAL);
  if (length > static_cast<std::uint64_t>(INT64_MAX)) return fail(EINVAL);
  if (std::fflush(FHandle) != 0) return fail(errnoOr(EIO));
  if (::ftruncate(::fileno(FHandle), static_cast<off_t>(length)) != 0) return fail(errno);
  FLastError = 0;
  return true;
}

}  // namespace Files

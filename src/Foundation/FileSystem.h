#pragma once

#include <cstdint>
#include <list>
#include <string>

// Small file-system toolkit. Nothing here throws or logs: tests answer false
// (0 for fileSize) when the status cannot be read, operations answer false when
// the system call fails. Narrow paths are the file system's own bytes and are
// used whole, whether or not they are valid UTF-8; the wide forms convert to
// UTF-8 and forward. Mount-point lookup lives with the mount table reader
// (linux/MountPointOf.h).
namespace Files {

// `stat` (links followed) succeeds and names a regular file.
bool isFile(const std::string& path);
bool isFile(const std::wstring& path);
// `stat` (links followed) succeeds and names a directory.
bool isDirectory(const std::string& path);
bool isDirectory(const std::wstring& path);
// The size from `stat`; 0 when it fails.
std::uint64_t fileSize(const std::string& path);
std::uint64_t fileSize(const std::wstring& path);

// One `mkdir` with mode 0777 (less the umask); false also when it exists.
[[nodiscard]] bool createDirectory(const std::string& path);
[[nodiscard]] bool createDirectory(const std::wstring& path);
// Creates every missing directory of the path; true when each prefix is, or
// became, a directory. False when a prefix is a file or cannot be created.
[[nodiscard]] bool createPath(const std::string& path);
[[nodiscard]] bool createPath(const std::wstring& path);
[[nodiscard]] bool deleteFile(const std::string& path);
[[nodiscard]] bool deleteFile(const std::wstring& path);
// Removes an empty directory.
[[nodiscard]] bool removeDirectory(const std::string& path);
[[nodiscard]] bool removeDirectory(const std::wstring& path);

// True for a name usable as one file name: not empty, not starting with ".",
// shorter than 1024 bytes, without NUL, "/" or ":".
bool isValidFileName(const std::string& name);
bool isValidFileName(const std::wstring& name);

// A new file in "/tmp" whose name is the pattern with its first "%" replaced by
// random digits. The file is created empty (mode 0600, never through a link) so
// that no other process can take or redirect the name before the caller uses
// it; the caller deletes it. Empty when the pattern has no "%" or no file could
// be created.
std::string makeTempFileName(const std::string& pattern);
std::wstring makeTempFileName(const std::wstring& pattern);

// Appends the path, relative to `root`, of every entry below `root` that is
// not a directory, breadth first. Symbolic links are listed, never followed.
// `root` is passed without a trailing "/".
void listFilesRecursive(const std::string& root, std::list<std::string>& files);

}  // namespace Files

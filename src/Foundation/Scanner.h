#pragma once

#include <memory>
#include <string>

namespace Files {

class ScannerImpl;

// Iterates over the entries of one directory, "." and ".." included, in the
// order the system returns them. Positioned on the first entry at once; at the
// end when the directory cannot be opened or has no more entries. Entry types
// come from lstat: links are not followed. One thread at a time.
class Scanner {
 public:
  // The narrow path is used byte for byte; the wide one is converted to UTF-8.
  explicit Scanner(const std::string& directory);
  explicit Scanner(const std::wstring& directory);
  ~Scanner();
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  // Moves to the following entry; nothing at the end.
  void next();
  bool isAtEnd() const { return FName.empty(); }

  // The entry's name as the file system holds it (any bytes), and for display
  // as wide text, where bytes that are not UTF-8 show as U+FFFD.
  const std::string& name() const { return FName; }
  const std::wstring& wname() const { return FCurrentName; }
  // The directory with one trailing "/" (unless it is empty).
  const std::string& path() const { return FPath; }
  const std::wstring& wpath() const { return FDirectory; }
  std::string fullname() const { return FPath + FName; }
  std::wstring wfullname() const { return FDirectory + FCurrentName; }

  bool isDirectory() const { return FIsDirectory; }
  // Regular files and symbolic links (a link is listed, never followed).
  bool isRegularFile() const { return FIsRegularFile; }

 private:
  void publish();

  std::unique_ptr<ScannerImpl> FCursor;
  std::wstring FDirectory;
  std::wstring FCurrentName;
  bool FIsDirectory = false;
  bool FIsRegularFile = false;
  std::string FPath;
  std::string FName;
};

}  // namespace Files

#pragma once

#include <string>

namespace CommandLine {

// The report's own file, made new before the scan: a report path that cannot
// take it is refused before hours of scanning, and nothing the user had
// there is ever replaced. Owns its descriptor.
class ReportFile {
 public:
  ReportFile() = default;
  ~ReportFile();
  ReportFile(ReportFile&& other) noexcept;
  ReportFile& operator=(ReportFile&& other) noexcept;
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  bool isOpen() const { return FFd >= 0; }
  int fd() const { return FFd; }
  // The path it was made under (a new name where the one asked for was taken).
  const std::string& path() const { return FPath; }

  // The whole text from the file's start, in place of what an earlier call
  // wrote. "" on success, else why not.
  std::string write(const std::string& text);

 private:
  friend ReportFile openReportFile(const std::string& path, bool takeNewName, std::string& problem);
  int FFd = -1;
  std::string FPath;
};

// Makes the report file new (O_CREAT|O_EXCL|O_NOFOLLOW): never an existing
// file, never through a symbolic link. An existing entry of that name is
// refused, or with takeNewName the first free "name (2).xml", "name (3).xml"
// ... is taken. Closed (and `problem` says why) when it cannot be made.
ReportFile openReportFile(const std::string& path, bool takeNewName, std::string& problem);

}  // namespace CommandLine

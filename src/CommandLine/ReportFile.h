#pragma once

#include "CommandLine/DfxmlReport.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace CommandLine {

// The one place a report file is created: `path` itself, never a name that
// exists and never through a symbolic link (O_CREAT|O_EXCL|O_NOFOLLOW), mode
// 0644 less the umask. The descriptor, or -1 with errno set.
int createReportFile(const std::string& path);

// The names a report at `path` takes, in turn, where the ones before exist:
// "vx5-report.xml", "vx5-report-2.xml", "vx5-report-3.xml" ... (`number` 1
// is `path` itself).
std::string numberedReportPath(const std::string& path, unsigned number);

// The DFXML report of one run, written as the run goes: made before the scan
// (a path that cannot take it is refused before hours of scanning), the
// header when the scan begins, each record's fileobject as it comes (one
// write, straight to the file: a run killed at any moment leaves every
// fileobject written before it), the end when the run ends. Holds an
// exclusive lock (flock) on the file while open, so that a later start never
// mends a report still being written. Used by one thread at a time; owns its
// descriptor.
class ReportFile {
 public:
  ReportFile() = default;
  ~ReportFile();
  ReportFile(ReportFile&& other) noexcept;
  ReportFile& operator=(ReportFile&& other) noexcept;
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  // Makes the report file new (createReportFile) and locks it; writes
  // nothing. `named` (the user named the file: that file is meant) refuses
  // an existing entry of that name; else the first free numbered name beside
  // it is taken. "" on success, else why not.
  std::string open(const std::string& path, bool named);
  // Writes the header into the opened file. "" on success, else why not.
  std::string begin(const ReportFacts& facts);
  // open (numbered) and begin.
  std::string create(const std::string& path, const ReportFacts& facts);
  bool isOpen() const { return FFd >= 0; }
  // Whether its header was written (it may be finished since).
  bool created() const { return FBegun; }
  // Where it was created.
  const std::string& path() const { return FPath; }
  // Writes the record's fileobject at once (after begin); after a failed
  // write nothing more is written (the next start closes the report after
  // its last whole fileobject).
  void add(const FoundFileRecord& record);
  // Writes the end (after begin), flushes it to the disk and closes the
  // file. "" when every write succeeded, else the first failure.
  std::string finish(const ReportEnd& end);

 private:
  // Appends the text; a failure is kept, the first one only, and told by
  // begin and finish.
  void write(const std::string& text);

  int FFd = -1;
  bool FBegun = false;
  std::string FPath;
  std::string FProblem;
  std::uint64_t FEnd = 0;  // the bytes written
  DfxmlText FText;
};

enum class EMendResult {
  whole,     // ends with its closing tag: nothing to do
  mended,    // closed now
  notOurs,   // no report of ours, or one whose header was never written whole
  inUse,     // a live run holds it
  failed,    // it could not be read or written
};

// Closes a report whose run stopped before its end (killed, or the machine
// went down): cuts what follows its last whole fileobject (a piece written
// in part) and appends the end of the open volume and a run record saying
// "unfinished" and when it was mended. `now` is the mend's ISO 8601 time.
// A file that is no report of ours, or that a live run holds, is left as it
// is; so is one that ends with its closing tag, anything but a regular file,
// and `source` (the scanned image: never written, whatever its bytes say).
EMendResult mendReport(const std::string& path, const std::string& now, const std::string& source = {});

// Mends (mendReport) every report beside `path` that bears its names
// (numberedReportPath), as a run does before it writes its own. The number
// mended.
std::size_t mendUnfinishedReports(const std::string& path, const std::string& now, const std::string& source = {});

}  // namespace CommandLine

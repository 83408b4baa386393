#pragma once

#include "CommandLine/FileListing.h"
#include "CommandLine/Sha256.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace CommandLine {

// What vx5-recover was asked to do, from its arguments.
struct RecoverOptions {
  enum class EAction { scan, listDevices, listTypes, help, version };
  EAction FAction = EAction::scan;
  std::string FSource;  // an image file or a block device
  std::string FOutput;  // the output folder
  // The DFXML report; "" puts it into the output folder as defaultReportName.
  std::string FReport;
  // Engine type names ("ExifJPEG"); empty: every type.
  std::vector<std::string> FTypes;
  bool FFileSystems = true;
  bool FDeletedOnly = false;
  // --fs-search: quick, full; unset: quick, then full when it finds nothing.
  enum class EFsSearch { whenNeeded, quick, full };
  EFsSearch FFsSearch = EFsSearch::whenNeeded;
  bool FReassembly = true;
  unsigned FThreads = 0;       // 0: the program's choice
  // Found files written at once (Korvex::setWriterThreads).
  unsigned FWriters = 1;
  // The read cache is most of the program's memory: 96 MiB keeps a scan
  // well under 160 MiB resident. A formatted card's reassembly reading ahead
  // while its named files wait behind then costs about 7% more reads.
  static constexpr std::uint32_t defaultCacheMiB = 96;
  std::uint32_t FCacheMiB = defaultCacheMiB;
  bool FQuiet = false;
  // Scan only this partition (numbered as --list names them), or from this
  // byte on; never both.
  std::optional<std::uint32_t> FPartition;
  std::optional<std::uint64_t> FOffset;
  // List the files found on stdout, writing nothing (no output folder).
  bool FListFiles = false;
  EListFormat FListFormat = EListFormat::text;
  // Log lines go to this new file instead of standard error; "": stderr.
  std::string FLog;
  // Debug lines too; else only warnings and errors.
  bool FVerbose = false;
  // The sums of each written file (--hash md5,sha1,sha256).
  HashChoice FHashes;
};

inline constexpr const char* defaultReportName = "vx5-report.xml";

// The options, or the reason they are refused (then FError is not empty and
// the program exits with 2). Values are taken whole: no sign, no junk, no
// wrap; an option given twice is refused.
struct ParsedArguments {
  RecoverOptions FOptions;
  std::string FError;
};
ParsedArguments parseRecoverArguments(const std::vector<std::string>& arguments);

}  // namespace CommandLine

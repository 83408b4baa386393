#pragma once

#include "CommandLine/FoundFileRecord.h"
#include "Engine/UnreadableReport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace CommandLine {

// What a report says of the run as a whole.
struct ReportFacts {
  std::string FCommandLine;
  std::string FStartTime;  // ISO 8601, UTC
  std::string FSource;
  std::uint64_t FSourceBytes = 0;
  std::string FOutputFolder;
  // "completed", "stopped" (by the user), "write failed" or "failed".
  std::string FOutcome = "completed";
  std::uint32_t FBlockSize = 512;
  std::vector<VX::UnreadableRange> FUnreadable;
};

// The run as DFXML (the forensic community's XML list of files): one
// fileobject per record with filename (the output path relative to the
// output folder; an overwritten entry that was not written: its original
// path), filesize, byte_runs of byte_run with img_offset, len and file_offset,
// and hashdigest type="sha256" of the bytes written; the original path,
// volume, state and type in the program's own namespace ("vx5:"), and for a
// cross-linked name its relation to the other one's original path
// (<vx5:relation kind="the same data as">DCIM/A.JPG</vx5:relation>). Text from
// the scanned device is hostile: bytes that are no well-formed UTF-8 or that
// XML cannot hold become U+FFFD.
std::string dfxmlReport(const ReportFacts& facts, const std::vector<FoundFileRecord>& records);

// Writes it under a temporary name beside `path`, then renames it there: a
// report is whole or absent. "" on success, else why not.
std::string writeReportFile(const std::string& path, const std::string& text);

// "live", "deleted", "overwritten", "carved" or "rebuilt".
const char* stateText(VX::ERecoveredState state);

// "the same data as", "overlaps"; "" for relNone.
const char* relationText(VX::ERelation relation);

// Text as XML character data or attribute value (see dfxmlReport).
std::string xmlEscaped(const std::string& text);

}  // namespace CommandLine

#pragma once

#include "CommandLine/FoundFileRecord.h"
#include "Engine/UnreadableReport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace CommandLine {

// What a report says of the run before its first file.
struct ReportFacts {
  std::string FCommandLine;
  std::string FStartTime;  // ISO 8601, UTC
  std::string FSource;
  std::uint64_t FSourceBytes = 0;
};

// What it says after its last file.
struct ReportEnd {
  // "completed", "stopped" (by the user), "write failed" or "failed";
  // "unfinished" where a later start closed a report its run left open.
  std::string FOutcome = "completed";
  std::string FOutputFolder;
  std::uint32_t FBlockSize = 512;
  std::vector<VX::UnreadableRange> FUnreadable;
  std::string FMended;  // ISO 8601, UTC: when a later start closed it
};

// The run as DFXML (the forensic community's XML list of files), written in
// pieces as the run goes, each piece whole XML so that a report cut after any
// piece is closed by appending its end: the header (metadata, creator with the
// command line and start time, source with the image's name and size), then
// per file a fileobject, inside a volume element per file system
// (offset, partition_offset, ftype_str) or, for files found by their content
// alone, a volume without ftype_str (DFXML lists every volume before any
// fileobject outside one, and the scan finds them in turns); last the run's
// record (vx5:run) and the closing tag. A fileobject holds the ORIGINAL path in filename (none for a
// file found by content), filesize, alloc or unalloc, the entry's times,
// byte_runs (img_offset, len, file_offset), the SHA-256 of the bytes written,
// then in the program's own namespace ("vx5:") the saved path, volume, state
// and type, and for a file that could not be written why (vx5:unsaved) and
// where it was meant to go (vx5:intended_path), and vx5:unreadable_sectors
// for a file whose data holds sectors that could not be read (zeros there).
// Text from the scanned device
// is hostile: bytes that are no well-formed UTF-8 or that XML cannot hold
// become U+FFFD.
class DfxmlText {
 public:
  std::string header(const ReportFacts& facts) const;
  // The record's fileobject, preceded by the end of the volume open before
  // and the start of its own where its volume is another.
  std::string fileObject(const FoundFileRecord& record);
  // The end of the open volume, the run's record and the closing tag.
  std::string end(const ReportEnd& end);
  // Whether a volume element is open (the text written so far needs its end).
  bool volumeOpen() const { return FVolumeOpen; }

 private:
  bool FVolumeOpen = false;
  bool FOpenIsContent = false;
  std::uint32_t FOpenIndex = 0;
  std::uint64_t FOpenOffset = 0;
};

// "live", "deleted", "overwritten", "carved" or "rebuilt".
const char* stateText(VX::ERecoveredState state);

// "the same data as", "overlaps"; "" for relNone.
const char* relationText(VX::ERelation relation);

// Names are bytes that need not be UTF-8. Escaped reversibly for the report
// and the listings: each byte that is not part of well-formed UTF-8, or that
// is a control character XML cannot hold, becomes "\xHH" (two lower-case hex
// digits), and a backslash becomes "\\"; everything else is kept.
std::string bytesEscaped(const std::string& text);
// The way back: the original bytes of bytesEscaped's text.
std::string bytesUnescaped(const std::string& text);

// Text as XML character data or attribute value (see DfxmlText), its bytes
// escaped as bytesEscaped does.
std::string xmlEscaped(const std::string& text);

// A time as xs:dateTime: "2024-05-01T12:34:56" with ".25" where there are
// parts of a second, and "Z" when `utc`.
std::string xmlDateTime(std::uint64_t unixTimeUS, bool utc);

}  // namespace CommandLine

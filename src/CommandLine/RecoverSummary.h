#pragma once

#include "CommandLine/FoundFileRecord.h"
#include "CommandLine/FoundFileTally.h"

#include <string>
#include <vector>

namespace CommandLine {

// A table of the files found, one row per type (the engine's type name; "other"
// for a named file whose data no type recognized) and a total row, one column
// per state (live, deleted, overwritten, carved, rebuilt) and a total column;
// then a line with how many were written and their bytes. Names listed only
// (overwritten entries, second names of one file's data) are counted, though
// never written; a line counts the cross-linked names, when there are any,
// and one the files that hold unreadable sectors, when any do; then every
// file left unsaved (its original path, or its type and first byte on the
// device), its size and why.
// Control characters in names from the device show as "?".
std::string summaryText(const FoundFileTally& tally);
// The same of records kept whole.
std::string summaryText(const std::vector<FoundFileRecord>& records);

}  // namespace CommandLine

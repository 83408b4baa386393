#pragma once

#include "CommandLine/FoundFileRecord.h"

#include <string>
#include <vector>

namespace CommandLine {

// A table of the files found, one row per type (the engine's type name; "other"
// for a named file whose data no type recognized) and a total row, one column
// per state (live, deleted, overwritten, carved, rebuilt) and a total column;
// then a line with how many were written and their bytes, and one with how
// many hold unreadable sectors, when any do. Overwritten entries are counted,
// though never written.
std::string summaryText(const std::vector<FoundFileRecord>& records);

}  // namespace CommandLine

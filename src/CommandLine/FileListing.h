#pragma once

#include "CommandLine/FoundFileRecord.h"

#include <string>

namespace CommandLine {

// How --list-files prints each found file: text (tab-separated, control
// characters and backslashes escaped C-style), jsonl (one JSON object a
// line) or csv (RFC 4180: a header, fields with a comma, quote or line end
// quoted, quotes doubled). Each line gives the name (the last part of the
// original path; "" for a file found by its content only), the original
// path, the size, the state, the type ("" when none was recognized) and the
// byte runs on the device (offset and length, in file order).
enum class EListFormat { text, jsonl, csv };

// The line before the first file (csv: the header), or "".
std::string listingHeader(EListFormat format);
// One file's line, with its line end.
std::string listingLine(const FoundFileRecord& record, EListFormat format);

}  // namespace CommandLine

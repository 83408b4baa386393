#pragma once

#include "FileInfo/FileTypeEnum.h"
#include "FileInfo/FileTypeInfo.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace FileInf {

// The constant row of a type. The table is constant-initialised, so this is safe
// from any thread at any time. A value outside the table (ftNotSet included)
// gives the row of ftUnknown rather than reading past the table.
const FileTypeInfo& getFileTypeInfo(EFileType type);

// The short name ("ExifJPEG"); "<Unknown>" for any value outside the table.
const char* fileTypeName(EFileType type);

// "Image" ... "Other"; "<Unknown>" for any other value.
const char* fileCategoryName(EFileCategory category);

// The first type, in value order, whose extension equals `extension` (given
// without the dot) ignoring the case of ASCII letters; ftUnknown when none does.
EFileType fileTypeFromExtension(const std::string& extension);

// Writes the type's number (log lines show file types as numbers).
std::ostream& operator<<(std::ostream& out, EFileType type);

}  // namespace FileInf

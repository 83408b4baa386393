#pragma once

#include "FileInfo/FileTypeEnum.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace FileInf {

// The category of a file type. No type of the table is a Text, but the value
// and its name exist (settings store categories by number).
enum EFileCategory : std::uint32_t {
  fcImage = 0,
  fcVideo = 1,
  fcAudio = 2,
  fcText = 3,
  fcDocument = 4,
  fcArchive = 5,
  fcOther = 6,
};

// One row of the file-type table. All texts are string literals of the program.
struct FileTypeInfo {
  std::uint32_t category;   // an EFileCategory
  const char* name;         // short name, the same text fileTypeName gives
  const char* description;  // human-readable ("Exif JPEG")
  const char* extension;    // lower case, without the dot ("jpg")
};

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

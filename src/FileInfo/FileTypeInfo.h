#pragma once

// The row type of the file-type table, apart from FileTypes.h so that the
// generated table and the lookups over it do not need each other.
#include <cstdint>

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

}  // namespace FileInf

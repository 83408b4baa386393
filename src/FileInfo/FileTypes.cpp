#include "FileInfo/FileTypes.h"

#include "FileInfo/FileTypeTable.h"

#include <iterator>
#include <ostream>

namespace FileInf {

const FileTypeInfo& getFileTypeInfo(EFileType type) {
  return fileTypeTable[type < fileTypeCount ? type : ftUnknown];
}

const char* fileTypeName(EFileType type) {
  return type < fileTypeCount ? fileTypeNames[type] : "<Unknown>";
}

const char* fileCategoryName(EFileCategory category) {
  static const char* const names[] = {"Image", "Video", "Audio", "Text", "Document", "Archive", "Other"};
  return category < std::size(names) ? names[category] : "<Unknown>";
}

EFileType fileTypeFromExtension(const std::string& extension) {
  std::string lower = extension;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (std::uint32_t type = 0; type < fileTypeCount; ++type) {
    // Several rows share an extension ("jpg", "raw", "tif"): the lowest value wins.
    if (lower == fileTypeTable[type].extension) return static_cast<EFileType>(type);
  }
  return ftUnknown;
}

std::ostream& operator<<(std::ostream& out, EFileType type) {
  return out << static_cast<std::uint32_t>(type);
}

}  // namespace FileInf

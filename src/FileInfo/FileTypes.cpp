#include "FileInfo/FileTypes.h"

#include "FileInfo/FileTypeTable.h"

#include <iterator>
#include <ostream>
#include <string_view>
#include <unordered_map>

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
  // Asked once for every named file a scan lists: a table walk comparing
  // each row's text cost about a microsecond a file. Several rows share an
  // extension ("jpg", "raw", "tif"): the lowest value wins.
  static const std::unordered_map<std::string_view, EFileType> byExtension = [] {
    std::unordered_map<std::string_view, EFileType> map;
    for (std::uint32_t type = 0; type < fileTypeCount; ++type)
      map.emplace(fileTypeTable[type].extension, static_cast<EFileType>(type));
    return map;
  }();
  std::string lower = extension;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const auto found = byExtension.find(lower);
  return found != byExtension.end() ? found->second : ftUnknown;
}

std::ostream& operator<<(std::ostream& out, EFileType type) {
  return out << static_cast<std::uint32_t>(type);
}

}  // namespace FileInf

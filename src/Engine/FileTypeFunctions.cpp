#include "Engine/FileTypeFunctions.h"

namespace VX {

const char* fileCategoryName(EFileCategory category) { return FileInf::fileCategoryName(category); }

const char* fileTypeName(EFileType type) { return FileInf::fileTypeName(type); }

const char* fileTypeExtension(EFileType type) { return FileInf::getFileTypeInfo(type).extension; }

const char* fileTypeDescription(EFileType type) { return FileInf::getFileTypeInfo(type).description; }

EFileCategory fileTypeCategory(EFileType type) {
  return static_cast<EFileCategory>(FileInf::getFileTypeInfo(type).category);
}

}  // namespace VX

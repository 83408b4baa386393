#pragma once

// The generated data behind FileTypes.h; only FileTypes.cpp and tests read it.
#include "FileInfo/FileTypeEnum.h"
#include "FileInfo/FileTypeInfo.h"

namespace FileInf {

extern const char* const fileTypeNames[fileTypeCount];
extern const FileTypeInfo fileTypeTable[fileTypeCount];

}  // namespace FileInf

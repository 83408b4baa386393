#pragma once

// The generated data behind FileTypes.h; only FileTypes.cpp and tests read it.
#include "FileInfo/FileTypes.h"

namespace FileInf {

extern const char* const fileTypeNames[fileTypeCount];
extern const FileTypeInfo fileTypeTable[fileTypeCount];

}  // namespace FileInf

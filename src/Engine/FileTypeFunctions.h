#pragma once

#include "Engine/EngineTypes.h"

// The program-wide file-type table as the application sees it through the
// engine. A value outside the table answers the Unknown row ("<Unknown>" for
// the two name functions).
namespace VX {

const char* fileCategoryName(EFileCategory category);
const char* fileTypeName(EFileType type);
const char* fileTypeExtension(EFileType type);
const char* fileTypeDescription(EFileType type);
EFileCategory fileTypeCategory(EFileType type);

}  // namespace VX

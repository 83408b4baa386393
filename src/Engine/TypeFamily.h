#pragma once

#include "Engine/EngineTypes.h"

#include <string>
#include <string_view>

// Whether a file's name and its content say the same kind of data: names
// carry many extensions for one format ("IMG_0001.JPEG", "MVI_0001.MP4" that
// the content scan reads as QuickTime, "DSC_0001.NEF" it reads as TIFF), so
// extensions are compared by family.
namespace VX {

// The extension of a file name, lower case (ASCII), without the dot; "" when
// the name has none ("README", ".profile", "name.").
std::string nameExtension(std::string_view name);

// The family an extension (lower case, no dot) belongs to, named by one of
// its members ("jpeg" -> "jpg", "mp4" -> "mov", "nef" -> "tif"); an
// extension of no family is its own; "" stays "".
std::string typeFamily(std::string_view extension);

// The family of the extension the program gives files of this type.
std::string fileTypeFamily(EFileType type);

}  // namespace VX

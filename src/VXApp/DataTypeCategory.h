#pragma once

#include "Engine/EngineTypes.h"

#include <string>

namespace VXApp {

// The data-type categories the user switches on: 0 Image, 1 Video, 2 Audio,
// 3 Other. Their names key the settings, the translations and the category
// save folders.
inline constexpr int dataTypeCategoryCount = 4;

// The category of a file category: anything not a picture, movie or sound
// is Other.
int dataTypeCategoryOf(VX::EFileCategory category);
// "Image" .. "Other"; "None" outside 0 .. 3.
std::string dataTypeCategoryName(int category);
// -1 for a name that is none of them.
int dataTypeCategoryFromName(const std::string& name);

}  // namespace VXApp

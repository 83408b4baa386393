#include "VXApp/DataTypeCategory.h"

namespace VXApp {

namespace {

const char* const categoryNames[dataTypeCategoryCount] = {"Image", "Video", "Audio", "Other"};

}  // namespace

int dataTypeCategoryOf(VX::EFileCategory category) {
  switch (category) {
    case FileInf::fcImage: return 0;
    case FileInf::fcVideo: return 1;
    case FileInf::fcAudio: return 2;
    default: return 3;
  }
}

std::string dataTypeCategoryName(int category) {
  return category >= 0 && category < dataTypeCategoryCount ? categoryNames[category] : "None";
}

int dataTypeCategoryFromName(const std::string& name) {
  for (int i = 0; i < dataTypeCategoryCount; ++i)
    if (name == categoryNames[i]) return i;
  return -1;
}

}  // namespace VXApp

#include "Engine/NamedFileFilter.h"

#include "Engine/RecoveredFileInfo.h"
#include "Engine/TypeFamily.h"

namespace VX {

NamedFileFilter::NamedFileFilter(const std::vector<EFileType>& types, const std::function<bool(EFileType)>& enabled) {
  for (const EFileType type : types) {
    const std::string family = fileTypeFamily(type);
    if (!family.empty()) FKnownFamilies.insert(family);
    if (!enabled(type)) continue;
    FEnabledTypes.insert(type);
    if (!family.empty()) FEnabledFamilies.insert(family);
  }
}

bool NamedFileFilter::wants(const RecoveredFileInfo& info) const {
  if (info.isContentRecognized() && FEnabledTypes.count(info.getFileType()) != 0) return true;
  const std::string family = typeFamily(nameExtension(info.getFileNameSuggestion()));
  if (family.empty()) return true;
  return FEnabledFamilies.count(family) != 0 || FKnownFamilies.count(family) == 0;
}

}  // namespace VX

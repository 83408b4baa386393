#include "Recovery/NamedFileFilter.h"

#include "Engine/Korvex.h"
#include "Engine/RecoveredFileInfo.h"
#include "Engine/TypeFamily.h"

namespace VXApp {

NamedFileFilter::NamedFileFilter(const VX::Korvex& engine) {
  for (std::uint32_t i = 0; i < engine.getFileTypeCount(); ++i) {
    const VX::EFileType type = engine.getFileType(i);
    const std::string family = VX::fileTypeFamily(type);
    if (!family.empty()) FKnownFamilies.insert(family);
    if (!engine.isFileTypeEnabled(type)) continue;
    FEnabledTypes.insert(type);
    if (!family.empty()) FEnabledFamilies.insert(family);
  }
}

bool NamedFileFilter::wants(const VX::RecoveredFileInfo& info) const {
  if (info.isContentRecognized() && FEnabledTypes.count(info.getFileType()) != 0) return true;
  const std::string family = VX::typeFamily(VX::nameExtension(info.getFileNameSuggestion()));
  if (family.empty()) return true;
  return FEnabledFamilies.count(family) != 0 || FKnownFamilies.count(family) == 0;
}

}  // namespace VXApp

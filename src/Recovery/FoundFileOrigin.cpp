#include "Recovery/FoundFileOrigin.h"

#include "Recovery/SavePaths.h"
#include "Translation/VariableSet.h"

namespace VXApp {

bool isNamedState(VX::ERecoveredState state) {
  return state == VX::rsLive || state == VX::rsDeleted || state == VX::rsOverwritten;
}

const char* recoveredStateName(VX::ERecoveredState state) {
  switch (state) {
    case VX::rsLive: return "Live";
    case VX::rsDeleted: return "Deleted";
    case VX::rsOverwritten: return "Overwritten";
    case VX::rsCarved: return "Carved";
    case VX::rsRebuilt: return "Rebuilt";
  }
  return "Carved";
}

std::string displayText(const std::string& text) {
  std::string shown = text;
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '_';
  }
  return shown;
}

std::string volumeDisplayName(const std::string& label, const std::string& unnamed) {
  if (isBlankVolumeLabel(label)) return unnamed;
  const auto first = label.find_first_not_of(" \t");
  return displayText(label.substr(first, label.find_last_not_of(" \t") - first + 1));
}

std::string displayFolder(const FoundFileOrigin& origin, const std::string& volumeName) {
  std::string folder = volumeName;
  std::size_t begin = 0;
  while (begin < origin.path.size()) {
    std::size_t end = origin.path.find('/', begin);
    if (end == std::string::npos) end = origin.path.size();
    if (end > begin) folder += "/" + displayText(origin.path.substr(begin, end - begin));
    begin = end + 1;
  }
  return folder;
}

void addOriginVariables(const FoundFileOrigin& origin, const std::string& volumeName,
                        Translation::VariableSet& variables) {
  variables.add("State", recoveredStateName(origin.state));
  variables.add("Name", displayText(origin.name));
  variables.add("Folder", displayFolder(origin, volumeName));
  variables.add("Volume", volumeName);
}

std::string badgeKey(VX::ERecoveredState state) {
  if (state == VX::rsDeleted || state == VX::rsOverwritten)
    return std::string("FoundFile.Badge.") + recoveredStateName(state);
  return std::string();
}

std::vector<std::string> originRowKeys(VX::ERecoveredState state) {
  if (!isNamedState(state)) return {};
  return {"FoundFile.Info.Name", "FoundFile.Info.Folder", "FoundFile.Info.State"};
}

const char* relationName(VX::ERelation relation) {
  switch (relation) {
    case VX::relSameData: return "SameData";
    case VX::relOverlaps: return "Overlaps";
    case VX::relNone: break;
  }
  return "";
}

std::string relationRowKey(VX::ERelation relation) {
  const std::string name = relationName(relation);
  return name.empty() ? name : "FoundFile.Info." + name;
}

std::string originCellKey(VX::ERecoveredState state) {
  return std::string("FoundFile.Origin.") + recoveredStateName(state);
}

}  // namespace VXApp

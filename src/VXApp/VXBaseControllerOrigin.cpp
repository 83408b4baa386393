#include "VXApp/VXBaseController.h"

#include "Recovery/FoundFileOrigin.h"
#include "Translation/VariableSet.h"
#include "VXApp/ScanResultItem.h"

namespace VXApp {

namespace {

Translation::VariableSet originVariables(const ScanResultItem& item, const std::string& unnamedVolume) {
  Translation::VariableSet variables;
  addOriginVariables(item.origin(), volumeDisplayName(item.volumeLabel(), unnamedVolume), variables);
  return variables;
}

}  // namespace

void VXBaseController::originInfo(const ScanResultItem& item,
                                  std::vector<std::pair<std::wstring, std::wstring>>& lines) {
  std::vector<std::string> rows = originRowKeys(item.recoveredState());
  if (item.unreadableSectors()) rows.push_back(unreadableRowKey);
  if (item.unconfirmed()) rows.push_back(unconfirmedRowKey);
  if (item.encrypted()) rows.push_back(encryptedRowKey);
  if (rows.empty()) return;
  const Translation::VariableSet variables = originVariables(item, FDestination.unnamedVolumeText(item.volumeIndex()));
  for (const std::string& row : rows) {
    // The panel's header shows the target name: the card's own name only
    // when it differs (a lost first letter, a rename), so that the details
    // keep their room.
    if (row == "FoundFile.Info.Name" && item.originalName() == item.targetFileName()) continue;
    lines.emplace_back(expandw(row + ".Label", variables), expandw(row + ".Value", variables));
  }
  const std::string relation = relationRowKey(item.relation());
  if (relation.empty()) return;
  Translation::VariableSet related;
  related.add("Related", displayText(item.relatedName()));
  lines.emplace_back(expandw(relation + ".Label", related), expandw(relation + ".Value", related));
}

std::wstring VXBaseController::originText(const ScanResultItem& item) {
  return expandw(originCellKey(item.recoveredState()),
                 originVariables(item, FDestination.unnamedVolumeText(item.volumeIndex())));
}

}  // namespace VXApp

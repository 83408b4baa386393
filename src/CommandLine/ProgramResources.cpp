#include "CommandLine/ProgramResources.h"

#include "Engine/FileTypeFunctions.h"
#include "Foundation/File.h"
#include "Translation/VariableSet.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

namespace CommandLine {

std::string ProgramResources::defaultFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "share/vx5";
  return (program.parent_path().parent_path() / "share" / "vx5").string();
}

std::string ProgramResources::load(const std::string& folder) {
  Files::File file{folder + "/VX5.OEM"};
  if (!file.open(false) || !FOem.load(file)) return "cannot read " + folder + "/VX5.OEM";
  if (!FTexts.startup(folder + "/lng", false) || !FTexts.setLanguage("en"))
    return "cannot read the language files in " + folder + "/lng";
  return {};
}

std::string ProgramResources::categoryFolder(VX::EFileCategory category) {
  if (!FOem.valueExists("Settings/CategorySaveDirectories") || !FOem("Settings/CategorySaveDirectories")->value().getBool())
    return {};
  const std::string name = VX::fileCategoryName(category);
  const std::string id = "Generic.CategorySaveDirectory" + name;
  if (FTexts.hasString(id)) return FTexts.expand(id, Translation::VariableSet());
  return name;
}

std::string ProgramResources::unnamedVolume(std::uint32_t index) {
  const std::string id = "FoundFile.UnnamedVolume";
  if (!FTexts.hasString(id)) return "Volume " + std::to_string(index);
  Translation::VariableSet vars;
  vars.add("VolumeIndex", std::to_string(index));
  return FTexts.expand(id, vars);
}

}  // namespace CommandLine

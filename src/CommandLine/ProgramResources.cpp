#include "CommandLine/ProgramResources.h"

#include "BlockIO/PointerRandomAccessStream.h"
#include "Engine/FileTypeFunctions.h"
#include "Foundation/File.h"
#include "Translation/VariableSet.h"

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <vector>

namespace CommandLine {

namespace {

// Far beyond any OEM file: a larger one is not ours.
constexpr std::int64_t maxOemBytes = 64 << 20;

// The whole OEM file, read in one go: parsed from the file itself, each of
// its thousands of small records asked the system for the file's size and
// position (two calls a record, a tenth of the program's start-up).
bool loadOem(const std::string& path, OEM::Configuration& oem) {
  Files::File file{path};
  if (!file.open(false)) return false;
  const std::int64_t size = file.size();
  if (size < 0 || size > maxOemBytes) return false;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (size > 0 && file.read(bytes.data(), static_cast<std::uint32_t>(size)) != static_cast<std::uint32_t>(size))
    return false;
  Utils::PointerRandomAccessStream stream(bytes.data(), bytes.size());
  return oem.load(stream);
}

}  // namespace

std::string ProgramResources::defaultFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "share/vx5";
  return (program.parent_path().parent_path() / "share" / "vx5").string();
}

std::string ProgramResources::loadFrom(const std::string& folder) {
  if (!loadOem(folder + "/VX5.OEM", FOem)) return "cannot read " + folder + "/VX5.OEM";
  if (!FTexts.startup(folder + "/lng", false) || !FTexts.setLanguage("en"))
    return "cannot read the language files in " + folder + "/lng";
  return {};
}

std::string ProgramResources::load(const std::string& folder) {
  waitLoaded();
  FProblem = loadFrom(folder);
  return FProblem;
}

void ProgramResources::startLoading(const std::string& folder) {
  waitLoaded();
  // The thread is the only one touching the texts and the OEM file until
  // waitLoaded() has seen it finish.
  FLoading = std::async(std::launch::async, [this, folder] { return loadFrom(folder); }).share();
}

void ProgramResources::waitLoaded() {
  const std::lock_guard<std::mutex> lock(FLoadingMutex);
  if (!FLoading.valid()) return;
  // A throw of the loading (no memory) comes out here, as it would have
  // out of load().
  const std::shared_future<std::string> loading = std::move(FLoading);
  FLoading = {};
  FProblem = loading.get();
}

std::string ProgramResources::problem() {
  waitLoaded();
  return FProblem;
}

std::string ProgramResources::categoryFolder(VX::EFileCategory category) {
  waitLoaded();
  if (!FOem.valueExists("Settings/CategorySaveDirectories") || !FOem("Settings/CategorySaveDirectories")->value().getBool())
    return {};
  const std::string name = VX::fileCategoryName(category);
  const std::string id = "Generic.CategorySaveDirectory" + name;
  if (FTexts.hasString(id)) return FTexts.expand(id, Translation::VariableSet());
  return name;
}

std::string ProgramResources::unnamedVolume(std::uint32_t index) {
  waitLoaded();
  const std::string id = "FoundFile.UnnamedVolume";
  if (!FTexts.hasString(id)) return "Volume " + std::to_string(index);
  Translation::VariableSet vars;
  vars.add("VolumeIndex", std::to_string(index));
  return FTexts.expand(id, vars);
}

}  // namespace CommandLine

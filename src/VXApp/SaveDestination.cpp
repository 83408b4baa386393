#include "VXApp/SaveDestination.h"

#include <cstdio>
#include <cstdlib>

#include "Application/Controller.h"
#include "Configuration/OEM/Configuration.h"
#include "Engine/FileTypeFunctions.h"
#include "FileInfo/FileInformation.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Log.h"
#include "Foundation/PathNames.h"
#include "Foundation/UnicodeConversion.h"
#include "Translation/TranslationManager.h"
#include "Translation/VariableSet.h"
#include "VXApp/DataTypeCategory.h"
#include "VXApp/ScanResult.h"
#include "VXApp/ScanResultItem.h"
#include "VXApp/UserSettings.h"

namespace VXApp {

bool SaveDestination::isCustomerFolderName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

void SaveDestination::nameSessionFolder(const Utils::SystemTime& start) {
  const Utils::SystemTime::DateTimeParts parts = start.toLocalParts();
  char name[64];
  std::snprintf(name, sizeof name, "%04i-%02i-%02i %02i.%02i", parts.year, parts.month + 1, parts.day, parts.hour,
                parts.minute);
  const std::string first = name;
  FSessionFolder = first;
  for (int counter = 2; Files::isDirectory(targetDirectory(-1)); ++counter)
    FSessionFolder = first + " (" + std::to_string(counter) + ")";
}

std::string SaveDestination::defaultSaveDirectory() const {
  // After the restart with rights HOME is root's: the files are the user's.
  const char* home = FApp.ownerHome().empty() ? std::getenv("HOME") : FApp.ownerHome().c_str();
  return std::string(home ? home : ".") + "/" + FApp.expand("Generic.SaveDirectory", Translation::VariableSet());
}

std::string SaveDestination::saveDirectory() const {
  const std::string customer = Utils::wideToUtf8(FCustomerName);
  if (!FCustomerName.empty()) {
    if (isCustomerFolderName(customer)) return defaultSaveDirectory() + "\\" + customer;
    LOG_ERROR << "Customer name '" << customer << "' is not a folder name; saving to the default folder";
    return defaultSaveDirectory();
  }
  if (FChosen) return *FChosen;
  const std::string stored = FSettings.string("SaveDir");
  return stored.empty() ? defaultSaveDirectory() : stored;
}

void SaveDestination::setSaveDirectory(const std::string& path) {
  FChosen = path;
  // A full disk may have room again next time; a folder that refuses files
  // would only be refused again.
  const ErrorCodes::EResult usable = checkDestination(path, 0, FProbe);
  if (usable == ErrorCodes::resOK || usable == ErrorCodes::resOutOfSpace)
    FSettings.set("SaveDir", path == defaultSaveDirectory() ? std::string() : path);
  else
    LOG_WARNING << "Not keeping " << path << " in the settings: " << ErrorCodes::resultAsString(usable);
}

std::string SaveDestination::categorySaveDirectory(int category) const {
  if (category == -1) return {};
  const OEM::Configuration& oem = FApp.oem();
  if (!oem.valueExists("Settings/CategorySaveDirectories") || !oem("Settings/CategorySaveDirectories")->value().getBool())
    return {};
  const std::string id = "Generic.CategorySaveDirectory" + dataTypeCategoryName(category);
  if (FApp.hasTranslationManager() && FApp.translations().hasString(id))
    return FApp.expand(id, Translation::VariableSet());
  return dataTypeCategoryName(category);
}

std::string SaveDestination::targetDirectory(int category) const {
  std::string path = saveDirectory() + "/" + FSessionFolder;
  const std::string categoryFolder = categorySaveDirectory(category);
  if (!categoryFolder.empty()) path += "/" + categoryFolder;
  Files::normalizeSeparators(path);
  return path;
}

std::string SaveDestination::unnamedVolumeText(std::uint32_t index) const {
  const std::string id = "FoundFile.UnnamedVolume";
  if (!FApp.hasTranslationManager() || !FApp.translations().hasString(id)) return "Volume " + std::to_string(index);
  Translation::VariableSet variables;
  variables.add("VolumeIndex", index);
  return FApp.expand(id, variables);
}

VolumeFolders SaveDestination::volumeFolders(const ScanResult* result) const {
  VolumeFolders volumes([this](std::uint32_t index) { return unnamedVolumeText(index); });
  for (std::size_t i = 0; result && i < result->count(); ++i) {
    const ScanResultItem& item = *result->item(i);
    if (item.isNamed()) volumes.add(item.volumeIndex(), item.volumeLabel());
  }
  return volumes;
}

std::string SaveDestination::itemSaveFolder(const ScanResultItem& item, const VolumeFolders& volumes) const {
  if (!item.isNamed()) {
    // Saved by the category of the type its identification read.
    const VX::EFileCategory fileCategory = item.fileInfo().category();
    return categorySaveDirectory(dataTypeCategoryOf(fileCategory));
  }
  std::vector<std::string> folders = destinationFolders(item.originalPath());
  folders.insert(folders.begin(), volumes.folder(item.volumeIndex()));
  return joinFolders(folders);
}

void SaveDestination::log(Log::ObjectLogger& logger) const { Log::logField(logger, "FSessionFolder", FSessionFolder); }

}  // namespace VXApp

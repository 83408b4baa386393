#include "CommandLine/FoundFileNaming.h"

#include "Engine/FileTypeFunctions.h"
#include "Engine/RecoveredFileInfo.h"
#include "Recovery/TargetNames.h"

#include <algorithm>
#include <cstdio>

namespace CommandLine {

namespace {

// Each folder name of a path "a/b/c/" in turn, empty ones left out. A string
// stream a found file was a third of its placing.
template <typename Take>
void forEachFolder(const std::string& path, Take take) {
  for (std::size_t at = 0; at < path.size();) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    if (slash > at) take(path.substr(at, slash - at));
    at = slash + 1;
  }
}

}  // namespace

void NumberedNaming::place(const VX::RecoveredFileInfo& info, OutputFileWriter::Target& target) {
  if (info.isFileSystemRecognized()) {
    // Folders and name as the file system gave them (the engine lets no
    // "/", "." or ".." through as a name).
    forEachFolder(info.getPath(), [&](std::string part) { target.subfolders.push_back(std::move(part)); });
    target.name = info.getFileNameSuggestion();
    target.renameOnClash = true;
    target.numbers = &FNameNumbers;
    target.modifiedUS = info.getModificationTime().getUnixTimeUS();
    return;
  }
  char name[32];
  std::snprintf(name, sizeof name, "f%06llu.", static_cast<unsigned long long>(++FLast));
  target.name = name + std::string(VX::fileTypeExtension(info.getFileType()));
}

namespace {

// A label that says nothing: blank, or the "NO NAME" FAT formatters write.
bool isBlankLabel(const std::string& label) {
  const std::size_t first = label.find_first_not_of(' ');
  if (first == std::string::npos) return true;
  return label.substr(first, label.find_last_not_of(' ') - first + 1) == "NO NAME";
}

}  // namespace

// The folder of each volume, by index: its label, or the unnamed text.
struct SavedNaming::Volumes {
  explicit Volumes(UnnamedVolume unnamed) : FUnnamed(std::move(unnamed)) {}
  const std::string& folder(std::uint32_t index, const std::string& label) {
    auto found = FFolders.find(index);
    if (found == FFolders.end())
      found = FFolders.emplace(index, VXApp::destinationFolderName(isBlankLabel(label) ? FUnnamed(index) : label)).first;
    return found->second;
  }
  UnnamedVolume FUnnamed;
  std::map<std::uint32_t, std::string> FFolders;
};

SavedNaming::SavedNaming(CategoryFolder categoryFolder, UnnamedVolume unnamedVolume)
    : FCategoryFolder(std::move(categoryFolder)), FVolumes(std::make_unique<Volumes>(std::move(unnamedVolume))) {}

SavedNaming::~SavedNaming() = default;

void SavedNaming::place(const VX::RecoveredFileInfo& info, OutputFileWriter::Target& target) {
  target.renameOnClash = true;
  target.numbers = &FNameNumbers;
  if (info.isFileSystemRecognized()) {
    target.subfolders.push_back(FVolumes->folder(info.getVolumeIndex(), info.getVolumeLabel()));
    forEachFolder(info.getPath(),
                  [&](const std::string& part) { target.subfolders.push_back(VXApp::destinationFolderName(part)); });
    target.name = VXApp::destinationFileName(info.getFileNameSuggestion());
    target.modifiedUS = info.getModificationTime().getUnixTimeUS();
    return;
  }
  const std::string folder = VXApp::destinationFolderName(FCategoryFolder(VX::fileTypeCategory(info.getFileType())));
  if (!folder.empty()) target.subfolders.push_back(folder);
  const std::string extension = VX::fileTypeExtension(info.getFileType());
  char number[16];
  std::snprintf(number, sizeof number, "%03u", ++FNextNumber[extension]);
  target.name = VXApp::destinationFileName("File" + std::string(number) + (extension.empty() ? "" : ".") + extension);
}

}  // namespace CommandLine

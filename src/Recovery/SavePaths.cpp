#include "Recovery/SavePaths.h"

#include <set>

#include "Foundation/CaseMapping.h"
#include "Foundation/UnicodeConversion.h"
#include "Recovery/TargetNames.h"

namespace VXApp {

namespace {

// Letter case aside, as the destinations that ignore it compare names.
std::string folded(const std::string& name) {
  if (Utils::wideToUtf8(Utils::utf8ToWide(name)) == name) return Utils::unicodeLowerCase(name);
  std::string lowered = name;
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::vector<std::string> destinationFolders(const std::string& path) {
  std::vector<std::string> folders;
  std::size_t bytes = 0;
  std::size_t begin = 0;
  while (begin <= path.size()) {
    std::size_t end = path.find('/', begin);
    if (end == std::string::npos) end = path.size();
    if (end > begin) {
      std::string folder = destinationFolderName(path.substr(begin, end - begin));
      if (bytes + folder.size() + 1 > maxSavedFolderBytes) break;
      bytes += folder.size() + 1;
      folders.push_back(std::move(folder));
    }
    begin = end + 1;
  }
  return folders;
}

std::string joinFolders(const std::vector<std::string>& folders) {
  std::string joined;
  for (const std::string& folder : folders) {
    if (!joined.empty()) joined += '/';
    joined += folder;
  }
  return joined;
}

bool isBlankVolumeLabel(const std::string& label) {
  const std::string text = trimmed(label);
  return text.empty() || text == "NO NAME";
}

void VolumeFolders::add(std::uint32_t index, const std::string& label) {
  if (!FLabels.emplace(index, label).second) return;
  assign();
}

std::string VolumeFolders::folder(std::uint32_t index) const {
  const auto found = FFolders.find(index);
  return found != FFolders.end() ? found->second : preferred(index, std::string());
}

std::string VolumeFolders::preferred(std::uint32_t index, const std::string& label) const {
  return destinationFolderName(isBlankVolumeLabel(label) ? FUnnamed(index) : trimmed(label));
}

// In index order, so that the first volume of a label keeps it plain
// whatever order the volumes were added in.
void VolumeFolders::assign() {
  FFolders.clear();
  std::set<std::string> taken;
  for (const auto& [index, label] : FLabels) {
    std::string name = preferred(index, label);
    if (!taken.insert(folded(name)).second) {
      name = destinationFolderName(name + " (" + std::to_string(index) + ")");
      taken.insert(folded(name));
    }
    FFolders[index] = name;
  }
}

}  // namespace VXApp

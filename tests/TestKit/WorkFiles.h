#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace TestKit {

// The names of the work files under a work folder: its regular files and
// those of its subfolders, whichever subfolder a file went to. None for a
// missing folder.
inline std::set<std::string> workFileNames(const std::string& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (auto entry = std::filesystem::recursive_directory_iterator(folder, error);
       !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
    if (entry->is_regular_file()) names.insert(entry->path().filename());
  }
  return names;
}

// The work file of that name under the work folder, "" when there is none.
inline std::string workFilePath(const std::string& folder, const std::string& name) {
  std::error_code error;
  for (auto entry = std::filesystem::recursive_directory_iterator(folder, error);
       !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
    if (entry->path().filename() == name) return entry->path();
  }
  return "";
}

}  // namespace TestKit

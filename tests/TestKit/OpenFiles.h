#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace TestKit {

// True when this process has the file open (a descriptor of it in /proc).
inline bool isOpenHere(const std::string& path) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) == path) return true;
  }
  return false;
}

}  // namespace TestKit

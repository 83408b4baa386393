#pragma once

#include <string>
#include <vector>

#include "linux/MountInfo.h"

namespace Files {

// The mount point that holds `path`: the longest mount point that is the path
// itself or one of its leading whole components ("/mnt/disk" holds
// "/mnt/disk/x", not "/mnt/disk2"); empty when none does (a relative path).
// Lexical: links in the path are not resolved.
std::string mountPointOf(const std::string& path, const std::vector<Platform::MountInfoEntry>& mounts);
// The same over the mount table the source lists; empty when it cannot be read.
std::string mountPointOf(const std::string& path, const Platform::MountInfoSource& source);
// The same over this process's mount table.
std::string mountPointOf(const std::string& path);
std::wstring mountPointOf(const std::wstring& path);

}  // namespace Files

#pragma once

// Runs the layout analysis the way the engine does at its three levels, over
// images the tests make, and names what a record's score says.

#include "FileSystems/FileSystemInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Utils {
class DataView;
}

namespace FileSystems::LayoutTestKit {

// The engine's configurations: level 0 (mode 0, sector 0 and one sector
// after each file system), 1 (mode 1, 4096 sectors), 2 (full scan). Fails the
// test when the analyzer does not finish or a step answers an error.
std::vector<FileSystemInfo> analyzeLayout(Utils::DataView& view, int level);
std::vector<FileSystemInfo> analyzeLayout(const std::vector<std::uint8_t>& bytes, int level);

// Quick detection's class: a record made from a boot sector.
inline bool isSure(const FileSystemInfo& info) { return info.Score >= 0.999f; }

// The whole file; fails the test naming the path when it cannot be read.
std::vector<std::uint8_t> wholeFile(const std::string& path);

}  // namespace FileSystems::LayoutTestKit

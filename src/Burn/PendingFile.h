#pragma once

#include <cstdint>
#include <string>

namespace Burn {

// One saved file to burn, held by value in the controller's queues and
// copied when it moves between them.
struct PendingFile {
  std::string FSourcePath;  // the saved file on this machine, used as it is
  std::string FFolder;      // folder on the disc; empty for the disc's root
  std::uint64_t FSize = 0;  // bytes
  bool FWritten = false;    // set by the burn thread once the disc's file system took it
};

// Where the file goes on the disc: its file name, in its folder when it has
// one. Only "/" separates: a backslash is part of a name on this system.
std::string discPathOf(const PendingFile& file);

}  // namespace Burn

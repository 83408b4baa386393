#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace VXApp {

// A found file is written into the output folder under a temporary name
// and gets its own only when complete, so a run that is killed leaves a
// temporary file, never a cut file under a name that looks whole. The next
// run into that folder removes what such runs left.

// ".vx5-" + the 16 lower-case hexadecimal digits of `random` + ".part".
std::string temporaryPartName(std::uint64_t random);
// Exactly the names temporaryPartName makes.
bool isTemporaryPartName(std::string_view name);

// Folders below the output folder deeper than this are not looked into: each
// level holds one open folder.
inline constexpr int maxLeftoverDepth = 64;

// Removes every regular file of a temporary part name in the folder and the
// folders below it on the same file system, and answers how many. Never
// follows a symbolic link, never removes anything else (a folder, a link or
// another name); a folder it cannot read is passed over.
std::size_t removeLeftoverPartFiles(const std::string& folder);

}  // namespace VXApp

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace VXApp {

// A found file is written into the output folder under a temporary name
// and gets its own only when complete, so a run that is killed leaves a
// temporary file, never a cut file under a name that looks whole. The next
// run into that folder removes what such runs left: only files that carry
// our mark and that no live run holds, never a file for its name alone (a
// recovered file may have any name, ".vx5-0123456789abcdef.part" too).

// ".vx5-" + the 16 lower-case hexadecimal digits of `random` + ".part".
std::string temporaryPartName(std::uint64_t random);
// Exactly the names temporaryPartName makes.
bool isTemporaryPartName(std::string_view name);

// Claims a temporary file just created, open for writing: locks it (flock)
// for as long as the descriptor stays open, so that no other run takes it
// for a leftover, and marks it as ours (the extended attribute
// "user.vx5.part"). False when the file system keeps no such attributes:
// the file is then written all the same, and left in place should the run
// be killed.
[[nodiscard]] bool claimPartFile(int fd);
// Takes the mark away before the file gets its own name: a finished file
// never carries it, whatever its name.
void releasePartFile(int fd);

// Folders below the output folder deeper than this are not looked into: each
// level holds one open folder.
inline constexpr int maxLeftoverDepth = 64;

struct LeftoverCount {
  std::size_t FRemoved = 0;
  // Regular files of a temporary name without our mark, or with it but held
  // by a live run: left in place.
  std::size_t FKept = 0;
};

// Removes every regular file of a temporary part name that carries our mark
// and that no live run holds, in the folder and the folders below it on the
// same file system. Never follows a symbolic link, never removes anything
// else (a folder, a link, another name, an unmarked file); a folder it cannot
// read is passed over.
LeftoverCount removeLeftoverPartFiles(const std::string& folder);

}  // namespace VXApp

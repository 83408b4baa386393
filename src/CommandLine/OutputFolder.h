#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace CommandLine {

// What the source to scan is, checked before the engine opens it. The open
// does not block (a FIFO would block it for ever) and the type is taken from
// the descriptor opened.
struct SourceCheck {
  bool FUsable = false;
  bool FRegularFile = false;
  std::uint64_t FFileSize = 0;  // of a regular file
  std::string FProblem;         // "cannot open X: reason" when not usable
  struct stat FStatus {};       // of the descriptor opened, when usable
};
SourceCheck checkSource(const std::string& path);

// Makes the folder when missing (its parent must exist) and checks that files
// can be made in it. "" when it can, else the reason ("cannot write into X:
// Permission denied").
std::string prepareOutputFolder(const std::string& folder);

// The highest N of the files named fNNNNNN (six or more digits, any
// extension) in the folder, 0 when there is none.
std::uint64_t highestFileNumber(const std::string& folder);

}  // namespace CommandLine

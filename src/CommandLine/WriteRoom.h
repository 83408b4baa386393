#pragma once

#include <cstdint>
#include <string>

namespace CommandLine {

// What the failed writes of a run say about the room left in its output
// folder. A file that found no room (ENOSPC, EDQUOT) leaves out every later
// file at least as big, untried; smaller ones are still tried, since they may
// fit. Nothing more fits once a file of minimumBytes or less found no room,
// a new file could not even be made for lack of room, or the folder became
// read-only. Other failures (a file too large for the file system, a name it
// refuses) concern that file alone. Not thread-safe.
class WriteRoom {
 public:
  static constexpr std::uint64_t minimumBytes = 4096;  // a block of most file systems

  // Whether a file of `size` bytes may still fit.
  bool mayFit(std::uint64_t size) const { return size < FRoomBelow; }
  // The size from which files are left out untried (UINT64_MAX: none).
  std::uint64_t roomBelow() const { return FRoomBelow; }
  // A file of `size` bytes failed with `error` (an errno value, 0 for none);
  // `atCreate`: the file itself could not be made.
  void noteFailure(int error, std::uint64_t size, bool atCreate);
  // Why nothing more fits ("no room is left"), "" while something may.
  const std::string& full() const { return FFull; }

 private:
  std::uint64_t FRoomBelow = UINT64_MAX;
  std::string FFull;
};

}  // namespace CommandLine

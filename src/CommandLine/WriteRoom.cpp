#include "CommandLine/WriteRoom.h"

#include <cerrno>

namespace CommandLine {

void WriteRoom::noteFailure(int error, std::uint64_t size, bool atCreate) {
  if (error == ENOSPC || error == EDQUOT) {
    if (size < FRoomBelow) FRoomBelow = size;
    if (FFull.empty() && (size <= minimumBytes || atCreate)) FFull = "no room is left";
  } else if (error == EROFS && FFull.empty()) {
    FFull = "it became read-only";
  }
}

}  // namespace CommandLine

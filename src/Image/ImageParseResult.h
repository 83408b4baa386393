#pragma once

#include <ostream>

namespace Image {

// The result of every decode. The loader gives Success, Unsupported or Failed;
// Canceled is set by a producer thread when a request was abandoned.
enum [[nodiscard]] EImageParseResult {
  iprSuccess = 0,
  iprUnsupported = 1,
  iprFailed = 2,
  iprCanceled = 3,
};

// "Success", "Unsupported", "Failed", "Canceled"; any other value as
// "(EImageParseResult) " and its number.
std::ostream& operator<<(std::ostream& out, EImageParseResult result);

}  // namespace Image

#pragma once

#include "Foundation/ErrorCodes.h"

#include <cstdint>

namespace DeviceUtils {

// Told of every failed read of the read cache (result never resOK), with the
// blocks that were asked for; same threads as ReadCompletionHandler.
class DefectHandler {
 public:
  virtual ~DefectHandler() = default;
  virtual void handleDefect(ErrorCodes::EResult result, std::uint64_t firstBlock, std::uint32_t blockCount) = 0;
};

}  // namespace DeviceUtils

#pragma once

#include "Foundation/ErrorCodes.h"

#include <cstdint>

namespace Utils {

// The writing counterpart of BlockReader. No device of the program hands one
// out: a scanned device is never written.
class BlockWriter {
 public:
  virtual ~BlockWriter() = default;
  virtual ErrorCodes::EResult write(std::uint64_t firstBlock, std::uint32_t count, const void* data) = 0;
};

}  // namespace Utils

#pragma once

#include "Foundation/ErrorCodes.h"

#include <cstdint>

namespace Log {
class ObjectLogger;
}

namespace Compress {

// Push-style compression: write input in pieces of any size, take the output
// out in pieces of the caller's choosing. Used by one thread at a time.
class Compressor {
public:
  virtual ~Compressor() = default;

  virtual ErrorCodes::EResult write(const std::uint8_t* data, std::uint32_t length) = 0;
  // Emits everything held back, ending on a byte boundary.
  virtual ErrorCodes::EResult flush() = 0;
  // Ends the stream; no input is taken afterwards.
  virtual ErrorCodes::EResult finish() = 0;
  virtual std::uint32_t available() = 0;
  virtual ErrorCodes::EResult read(std::uint8_t* buffer, std::uint32_t maximum, std::uint32_t& count) = 0;
  virtual void log(Log::ObjectLogger&) const {}
};

}  // namespace Compress

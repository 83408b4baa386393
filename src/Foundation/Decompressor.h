#pragma once

#include "Foundation/ErrorCodes.h"

#include <cstdint>

namespace Log {
class ObjectLogger;
}

namespace Compress {

// Push-style decompression: each write leaves in the output everything the
// input so far allows. Used by one thread at a time.
class Decompressor {
public:
  virtual ~Decompressor() = default;

  virtual ErrorCodes::EResult write(const std::uint8_t* data, std::uint32_t length) = 0;
  virtual ErrorCodes::EResult decompress() = 0;
  virtual ErrorCodes::EResult finish() = 0;
  virtual std::uint32_t available() = 0;
  virtual ErrorCodes::EResult read(std::uint8_t* buffer, std::uint32_t maximum, std::uint32_t& count) = 0;
  virtual void log(Log::ObjectLogger&) const {}
};

}  // namespace Compress

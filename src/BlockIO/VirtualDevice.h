#pragma once

#include "BlockIO/Device.h"

#include <cstdint>

namespace Devices {

// A disk image file presented as a read-only device covering the byte range
// [beginOffset, endOffset) of the file.
class VirtualDevice : public Device {
 public:
  virtual const char* fileName() const = 0;
  virtual std::uint64_t beginOffset() const = 0;
  virtual std::uint64_t endOffset() const = 0;

  // The Device fields, then FileName, BeginOffset and EndOffset.
  void log(Log::ObjectLogger& logger) const override;
};

}  // namespace Devices

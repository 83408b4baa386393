#include "BlockIO/PointerRandomAccessStream.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Utils {

namespace {
// Positions are answered as signed 64-bit values.
constexpr std::uint64_t maxStreamSize = std::numeric_limits<std::int64_t>::max();
}  // namespace

PointerRandomAccessStream::PointerRandomAccessStream(const void* data, std::uint64_t size)
    : FData(static_cast<std::uint8_t*>(const_cast<void*>(data))),
      FSize(std::min(size, maxStreamSize)),
      FWritable(false) {}

PointerRandomAccessStream::PointerRandomAccessStream(void* data, std::uint64_t size, bool writable)
    : FData(static_cast<std::uint8_t*>(data)), FSize(std::min(size, maxStreamSize)), FWritable(writable) {}

std::uint32_t PointerRandomAccessStream::read(void* buffer, std::uint32_t length) {
  const std::uint64_t count = std::min<std::uint64_t>(length, FSize - FPosition);
  if (count != 0) std::memcpy(buffer, FData + FPosition, count);
  FPosition += count;
  return static_cast<std::uint32_t>(count);
}

std::uint32_t PointerRandomAccessStream::write(const void* data, std::uint32_t length) {
  if (!FWritable) return 0;
  const std::uint64_t count = std::min<std::uint64_t>(length, FSize - FPosition);
  if (count != 0) std::memcpy(FData + FPosition, data, count);
  FPosition += count;
  return static_cast<std::uint32_t>(count);
}

std::int64_t PointerRandomAccessStream::seek(std::int64_t offset, int origin) {
  std::int64_t base;
  switch (origin) {
    case seekBegin: base = 0; break;
    case seekCurrent: base = static_cast<std::int64_t>(FPosition); break;
    case seekEnd: base = static_cast<std::int64_t>(FSize); break;
    default: return static_cast<std::int64_t>(FPosition);
  }
  const std::int64_t target =
      Utils::checkedAdd(base, offset).value_or(offset < 0 ? 0 : static_cast<std::int64_t>(FSize));
  FPosition = static_cast<std::uint64_t>(std::clamp<std::int64_t>(target, 0, static_cast<std::int64_t>(FSize)));
  return static_cast<std::int64_t>(FPosition);
}

}  // namespace Utils

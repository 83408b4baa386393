#include "BlockIO/CopyStream.h"

#include <algorithm>
#include <array>

#include "Foundation/SequentialInStream.h"
#include "Foundation/SequentialOutStream.h"

namespace Utils {

std::uint32_t copyStream(SequentialOutStream& destination, SequentialInStream& source, std::uint32_t length) {
  constexpr std::uint32_t pieceSize = 4096;
  std::array<std::uint8_t, pieceSize> buffer;
  std::uint32_t remaining = length;
  while (remaining != 0 && destination.canWrite()) {
    const std::uint32_t piece = std::min(remaining, pieceSize);
    const std::uint32_t got = std::min(source.read(buffer.data(), piece), piece);
    const std::uint32_t accepted = got != 0 ? std::min(destination.write(buffer.data(), got), got) : 0;
    remaining -= accepted;
    if (accepted < got || got < piece) break;
  }
  return length - remaining;
}

}  // namespace Utils

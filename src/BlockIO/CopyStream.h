#pragma once

#include <cstdint>

namespace Utils {

class SequentialInStream;
class SequentialOutStream;

// Copies up to `length` bytes from `source` to `destination` in pieces of at
// most 4,096 bytes. Stops early when the source runs dry (a short read) or the
// destination takes fewer bytes than offered; answers the number of bytes that
// reached the destination, so a result below `length` means one of the two.
[[nodiscard]] std::uint32_t copyStream(SequentialOutStream& destination, SequentialInStream& source, std::uint32_t length);

}  // namespace Utils

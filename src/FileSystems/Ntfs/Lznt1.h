#pragma once

#include "Foundation/ErrorCodes.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace FileSystems {

// Decodes one NTFS compression unit stored as LZNT1: a row of chunks, each
// a two-byte header (its length less 3 in bits 0-11, signature 3 in bits
// 12-14, compressed in bit 15) and the bytes of up to 4 KiB of output. A
// chunk that yields less than 4 KiB is followed by zeros up to the next
// 4 KiB, as the file system reads it. A zero header or the end of `in` ends
// the unit.
//
// `produced` is the end of what was written into `out` (zeros included);
// bytes past it are untouched. resOK for a sound unit; resCorruptedFileSystem
// for a malformed chunk (bad signature, a length past `in`, a back reference
// before the chunk's start) and resOutOfBounds when the output would pass the
// end of `out`; `produced` then says how far the good part went. Never reads
// or writes outside the spans.
[[nodiscard]] ErrorCodes::EResult decodeLznt1Unit(std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                                                  std::size_t& produced);

}  // namespace FileSystems

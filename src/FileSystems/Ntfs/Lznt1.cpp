#include "FileSystems/Ntfs/Lznt1.h"

#include <algorithm>
#include <cstring>

namespace FileSystems {

using ErrorCodes::EResult;

namespace {

constexpr std::size_t kLznt1ChunkOutput = 4096;

// One compressed chunk's body into out[at .. at + 4096); answers the bytes
// written or a result for malformed input (written bytes counted in `done`).
EResult decodeLznt1Chunk(std::span<const std::uint8_t> body, std::span<std::uint8_t> out, std::size_t& done) {
  std::size_t in = 0;
  done = 0;
  const std::size_t limit = std::min(out.size(), kLznt1ChunkOutput);
  while (in < body.size()) {
    const std::uint8_t flags = body[in++];
    for (unsigned bit = 0; bit < 8 && in < body.size(); ++bit) {
      if ((flags & (1u << bit)) == 0) {
        if (done >= limit) return out.size() < kLznt1ChunkOutput ? ErrorCodes::resOutOfBounds
                                                                 : ErrorCodes::resCorruptedFileSystem;
        out[done++] = body[in++];
        continue;
      }
      if (body.size() - in < 2) return ErrorCodes::resCorruptedFileSystem;
      const std::uint16_t token = static_cast<std::uint16_t>(body[in] | body[in + 1] << 8);
      in += 2;
      if (done == 0) return ErrorCodes::resCorruptedFileSystem;
      // The split between offset and length bits moves with the position:
      // the further into the chunk, the more bits the offset takes.
      std::uint32_t lengthMask = 0xFFF;
      unsigned offsetShift = 12;
      for (std::size_t p = done - 1; p >= 0x10; p >>= 1) {
        lengthMask >>= 1;
        --offsetShift;
      }
      const std::size_t offset = (token >> offsetShift) + 1u;
      const std::size_t length = (token & lengthMask) + 3u;
      if (offset > done) return ErrorCodes::resCorruptedFileSystem;
      for (std::size_t i = 0; i < length; ++i) {
        if (done >= limit) return out.size() < kLznt1ChunkOutput ? ErrorCodes::resOutOfBounds
                                                                 : ErrorCodes::resCorruptedFileSystem;
        out[done] = out[done - offset];
        ++done;
      }
    }
  }
  return ErrorCodes::resOK;
}

}  // namespace

EResult decodeLznt1Unit(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::size_t& produced) {
  produced = 0;
  std::size_t pos = 0;
  std::size_t chunkStart = 0;  // where the next chunk's output goes
  while (in.size() - pos >= 2) {
    const std::uint16_t header = static_cast<std::uint16_t>(in[pos] | in[pos + 1] << 8);
    if (header == 0) break;
    if (((header >> 12) & 7) != 3) return ErrorCodes::resCorruptedFileSystem;
    const std::size_t length = (header & 0x0FFFu) + 1u;  // bytes after the header
    if (length > in.size() - pos - 2) return ErrorCodes::resCorruptedFileSystem;
    const std::span<const std::uint8_t> body = in.subspan(pos + 2, length);
    pos += 2 + length;
    if (chunkStart >= out.size()) return ErrorCodes::resOutOfBounds;
    if (chunkStart > produced) {
      // The chunk before yielded less than 4 KiB: zeros up to this one.
      std::fill(out.begin() + static_cast<std::ptrdiff_t>(produced),
                out.begin() + static_cast<std::ptrdiff_t>(chunkStart), std::uint8_t{0});
      produced = chunkStart;
    }
    const std::span<std::uint8_t> room = out.subspan(chunkStart);
    std::size_t done = 0;
    if ((header & 0x8000u) == 0) {
      // Stored as it reads.
      if (length > kLznt1ChunkOutput) return ErrorCodes::resCorruptedFileSystem;
      done = std::min(length, room.size());
      std::memcpy(room.data(), body.data(), done);
      produced = chunkStart + done;
      if (done < length) return ErrorCodes::resOutOfBounds;
    } else {
      const EResult result = decodeLznt1Chunk(body, room, done);
      produced = chunkStart + done;
      if (result != ErrorCodes::resOK) return result;
    }
    chunkStart += kLznt1ChunkOutput;
  }
  return ErrorCodes::resOK;
}

}  // namespace FileSystems

#pragma once

#include "Image/ConverterLimits.h"
#include "Image/FrameProtocol.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

// The pipe protocol between the picture loader and the raw picture helper
// (vx5-raw-picture --serve), which decodes one camera raw after another for
// as long as the scan runs. Header only, like FrameProtocol.h, whose answers
// it shares.
//
// A request on the helper's standard input: a 16-byte header, little endian,
//   "VX5R"  u32 flags (0)  u64 file size
// then all of the file's bytes: a raw decoder reads its file anywhere.
// An answer on its standard output: a FrameProtocol answer (a binary PPM of
// the half-size picture, or the reason there is none).
namespace Image::RawProtocol {

inline constexpr std::size_t requestHeaderBytes = 16;
// The helper's CPU time limit: a raw costs up to a few seconds of it, so the
// movie helper's 20 s would replace it every few files.
inline constexpr unsigned long helperCpuLimitSeconds = 120;
inline constexpr std::uint64_t maxFileBytes = maxConverterInputBytes;

inline std::array<std::uint8_t, requestHeaderBytes> encodeRequest(std::uint64_t fileSize) {
  std::array<std::uint8_t, requestHeaderBytes> bytes{};
  std::memcpy(bytes.data(), "VX5R", 4);
  FrameProtocol::Impl::put32(bytes.data() + 4, 0);
  FrameProtocol::Impl::put64(bytes.data() + 8, fileSize);
  return bytes;
}

// False for a header that is not one, has flags this helper does not know,
// or announces an empty file or one above the cap.
[[nodiscard]] inline bool decodeRequest(std::span<const std::uint8_t> bytes, std::uint64_t& fileSize) {
  if (bytes.size() < requestHeaderBytes || std::memcmp(bytes.data(), "VX5R", 4) != 0) return false;
  if (FrameProtocol::Impl::get32(bytes.data() + 4) != 0) return false;
  fileSize = FrameProtocol::Impl::get64(bytes.data() + 8);
  return fileSize > 0 && fileSize <= maxFileBytes;
}

}  // namespace Image::RawProtocol

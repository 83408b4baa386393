#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

// The pipe protocol between the picture loader and the movie picture helper
// (vx5-movie-frame --serve), which serves one file after another for as long
// as the scan runs. Header only: the helper program includes it without
// linking the picture library.
//
// A request on the helper's standard input: a 32-byte header, little endian,
//   "VX5Q"  u32 side  u64 file size  u64 head bytes  u64 tail bytes
// then the first `head` bytes of the file and its last `tail` bytes. A
// movie's picture needs its index (at the start or at the end of the file)
// and its first frames; the middle is never handed over.
// An answer on its standard output: a 16-byte header,
//   "VX5A"  u32 status  u64 length
// then `length` bytes: a binary PPM for statusPicture, the reason as text for
// statusNoPicture.
namespace Image::FrameProtocol {

inline constexpr std::size_t requestHeaderBytes = 32;
inline constexpr std::size_t answerHeaderBytes = 16;
// What of a file a request may carry: 16 MiB from its start and 16 MiB from
// its end. A camera's index lies at one end or the other and is rarely above a
// few MiB; the first key frame follows the start of the media data.
inline constexpr std::uint64_t maxHeadBytes = 16ull << 20;
inline constexpr std::uint64_t maxTailBytes = 16ull << 20;
inline constexpr std::uint32_t minSide = 16;
inline constexpr std::uint32_t maxSide = 4096;
inline constexpr std::uint32_t statusPicture = 0;
inline constexpr std::uint32_t statusNoPicture = 1;
inline constexpr std::uint64_t maxReasonBytes = 1024;

struct Request {
  std::uint32_t side = 0;
  std::uint64_t fileSize = 0;
  std::uint64_t headBytes = 0;
  std::uint64_t tailBytes = 0;
};

struct AnswerHeader {
  std::uint32_t status = 0;
  std::uint64_t length = 0;
};

namespace Impl {
inline void put32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
inline void put64(std::uint8_t* at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
inline std::uint32_t get32(const std::uint8_t* at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}
inline std::uint64_t get64(const std::uint8_t* at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}
}  // namespace Impl

// How much of a file of `size` bytes a request carries: all of it when it
// fits both pieces, else the head and the tail at their caps.
inline Request requestFor(std::uint32_t side, std::uint64_t size) {
  Request request;
  request.side = side;
  request.fileSize = size;
  request.headBytes = size < maxHeadBytes ? size : maxHeadBytes;
  const std::uint64_t rest = size - request.headBytes;
  request.tailBytes = rest < maxTailBytes ? rest : maxTailBytes;
  return request;
}

inline std::array<std::uint8_t, requestHeaderBytes> encodeRequest(const Request& request) {
  std::array<std::uint8_t, requestHeaderBytes> bytes{};
  std::memcpy(bytes.data(), "VX5Q", 4);
  Impl::put32(bytes.data() + 4, request.side);
  Impl::put64(bytes.data() + 8, request.fileSize);
  Impl::put64(bytes.data() + 16, request.headBytes);
  Impl::put64(bytes.data() + 24, request.tailBytes);
  return bytes;
}

// False for a header that is not one or asks for more than the caps, or for
// pieces that overlap or pass the file's end.
[[nodiscard]] inline bool decodeRequest(std::span<const std::uint8_t> bytes, Request& request) {
  if (bytes.size() < requestHeaderBytes || std::memcmp(bytes.data(), "VX5Q", 4) != 0) return false;
  request.side = Impl::get32(bytes.data() + 4);
  request.fileSize = Impl::get64(bytes.data() + 8);
  request.headBytes = Impl::get64(bytes.data() + 16);
  request.tailBytes = Impl::get64(bytes.data() + 24);
  return request.side >= minSide && request.side <= maxSide && request.headBytes <= maxHeadBytes &&
         request.tailBytes <= maxTailBytes && request.headBytes <= request.fileSize &&
         request.tailBytes <= request.fileSize - request.headBytes &&
         request.fileSize <= static_cast<std::uint64_t>(INT64_MAX);
}

inline std::array<std::uint8_t, answerHeaderBytes> encodeAnswerHeader(const AnswerHeader& answer) {
  std::array<std::uint8_t, answerHeaderBytes> bytes{};
  std::memcpy(bytes.data(), "VX5A", 4);
  Impl::put32(bytes.data() + 4, answer.status);
  Impl::put64(bytes.data() + 8, answer.length);
  return bytes;
}

// False for anything but a known status whose length stays within
// `maxPictureBytes` (a picture) or the reason's cap: the helper is then
// answering garbage.
[[nodiscard]] inline bool decodeAnswerHeader(std::span<const std::uint8_t> bytes, std::uint64_t maxPictureBytes,
                                             AnswerHeader& answer) {
  if (bytes.size() < answerHeaderBytes || std::memcmp(bytes.data(), "VX5A", 4) != 0) return false;
  answer.status = Impl::get32(bytes.data() + 4);
  answer.length = Impl::get64(bytes.data() + 8);
  if (answer.status == statusPicture) return answer.length > 0 && answer.length <= maxPictureBytes;
  if (answer.status == statusNoPicture) return answer.length <= maxReasonBytes;
  return false;
}

// "P6\n<width> <height>\n255\n" at the start of a picture answer: the only
// header that counts. Gives the picture's size and where its rows start.
struct PpmHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t dataAt = 0;
  std::uint64_t dataBytes() const { return std::uint64_t{width} * height * 3; }
};

inline constexpr std::size_t maxPpmHeaderBytes = 32;

// True for a picture answer whose first bytes (all of them, or at least
// maxPpmHeaderBytes) hold the one header that counts, for a picture below
// maxPictureBytes; whether the rows that follow are all there is the
// caller's to check.
[[nodiscard]] inline bool parsePpmHeader(std::span<const std::uint8_t> answer, std::uint64_t maxPictureBytes,
                                         PpmHeader& header) {
  const std::string_view text(reinterpret_cast<const char*>(answer.data()),
                              std::min(answer.size(), maxPpmHeaderBytes));
  if (text.substr(0, 3) != "P6\n") return false;
  const char* p = text.data() + 3;
  const char* end = text.data() + text.size();
  auto number = [&](std::uint32_t& value, char after) {
    const auto [next, error] = std::from_chars(p, end, value);
    if (error != std::errc() || next == p || next == end || *next != after || value == 0) return false;
    p = next + 1;
    return true;
  };
  if (!number(header.width, ' ') || !number(header.height, '\n')) return false;
  if (std::string_view(p, static_cast<std::size_t>(end - p)).substr(0, 4) != "255\n") return false;
  header.dataAt = static_cast<std::size_t>(p + 4 - text.data());
  return header.dataBytes() < maxPictureBytes;
}

// True for a picture answer that is exactly one PPM of RGB rows below
// maxPictureBytes, with no byte missing or left over.
[[nodiscard]] inline bool parsePictureAnswer(std::span<const std::uint8_t> answer, std::uint64_t maxPictureBytes,
                                             PpmHeader& header) {
  return parsePpmHeader(answer, maxPictureBytes, header) && answer.size() - header.dataAt == header.dataBytes();
}

}  // namespace Image::FrameProtocol

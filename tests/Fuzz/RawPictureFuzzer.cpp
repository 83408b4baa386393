// The raw picture helper's input path: the input as a request header the
// helper reads, and as a camera raw for LibRaw (not instrumented) behind our
// decoder, with a small picture cap so that each input stays fast. A picture
// handed out must be whole and below its cap.

#include "Image/RawPicture/RawDecoder.h"
#include "Image/RawProtocol.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  std::uint64_t fileSize = 0;
  if (Image::RawProtocol::decodeRequest(input, fileSize) &&
      (fileSize == 0 || fileSize > Image::RawProtocol::maxFileBytes))
    __builtin_trap();

  constexpr std::uint64_t cap = 4u << 20;
  Image::RawPicture::RawPicture picture;
  if (Image::RawPicture::decodeRaw(input, cap, picture) == Image::RawPicture::ERawResult::Decoded) {
    if (picture.width == 0 || picture.height == 0 ||
        picture.rgb.size() != std::size_t{picture.width} * picture.height * 3 || picture.rgb.size() >= cap)
      __builtin_trap();
  } else if (!picture.rgb.empty()) {
    __builtin_trap();
  }
  return 0;
}

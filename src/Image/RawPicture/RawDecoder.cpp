#include "Image/RawPicture/RawDecoder.h"

#include <libraw/libraw.h>

#include <memory>
#include <new>

namespace Image::RawPicture {

namespace {

// LibRaw's processed picture, freed by LibRaw.
struct ProcessedImageFree {
  void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};

ERawResult decode(LibRaw& raw, std::span<const std::uint8_t> bytes, std::uint64_t maxPictureBytes,
                  RawPicture& picture) {
  // The thumbnail command's choices: -h (half size: each 2x2 block of the
  // sensor gives one pixel, no interpolation) and -o 2 (Adobe RGB).
  raw.imgdata.params.half_size = 1;
  raw.imgdata.params.output_color = 2;
  // open_buffer only reads the buffer; its parameter is not const.
  if (raw.open_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size()) != LIBRAW_SUCCESS)
    return ERawResult::NotARaw;
  const libraw_image_sizes_t& sizes = raw.imgdata.sizes;
  const std::uint64_t halfPixels = (std::uint64_t{sizes.width} + 1) / 2 * ((std::uint64_t{sizes.height} + 1) / 2);
  if (sizes.width == 0 || sizes.height == 0) return ERawResult::Damaged;
  if (halfPixels * 3 >= maxPictureBytes) return ERawResult::TooLarge;
  if (raw.unpack() != LIBRAW_SUCCESS || raw.dcraw_process() != LIBRAW_SUCCESS) return ERawResult::Damaged;
  int error = LIBRAW_SUCCESS;
  const std::unique_ptr<libraw_processed_image_t, ProcessedImageFree> image(raw.dcraw_make_mem_image(&error));
  if (!image || error != LIBRAW_SUCCESS || image->type != LIBRAW_IMAGE_BITMAP || image->bits != 8 ||
      (image->colors != 1 && image->colors != 3) || image->width == 0 || image->height == 0)
    return ERawResult::Damaged;
  const std::uint64_t pixels = std::uint64_t{image->width} * image->height;
  if (pixels * 3 >= maxPictureBytes) return ERawResult::TooLarge;
  if (image->data_size != pixels * image->colors) return ERawResult::Damaged;
  picture.width = image->width;
  picture.height = image->height;
  if (image->colors == 3) {
    picture.rgb.assign(image->data, image->data + image->data_size);
    return ERawResult::Decoded;
  }
  picture.rgb.resize(pixels * 3);
  for (std::uint64_t i = 0; i < pixels; ++i)
    picture.rgb[i * 3] = picture.rgb[i * 3 + 1] = picture.rgb[i * 3 + 2] = image->data[i];
  return ERawResult::Decoded;
}

}  // namespace

const char* rawResultText(ERawResult result) {
  switch (result) {
    case ERawResult::Decoded: return "decoded";
    case ERawResult::NotARaw: return "not a raw";
    case ERawResult::TooLarge: return "too large";
    case ERawResult::Damaged: return "damaged";
  }
  return "damaged";
}

ERawResult decodeRaw(std::span<const std::uint8_t> bytes, std::uint64_t maxPictureBytes, RawPicture& picture) {
  picture = RawPicture();
  if (bytes.empty()) return ERawResult::NotARaw;
  try {
    // About a megabyte of state: on the heap.
    const auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    // LibRaw writes each fault of a damaged raw to standard error; the result
    // says enough.
    raw->set_dataerror_handler([](void*, const char*, int) {}, nullptr);
    const ERawResult result = decode(*raw, bytes, maxPictureBytes, picture);
    if (result != ERawResult::Decoded) picture = RawPicture();
    return result;
  } catch (const std::bad_alloc&) {
    picture = RawPicture();
    return ERawResult::TooLarge;
  }
}

}  // namespace Image::RawPicture

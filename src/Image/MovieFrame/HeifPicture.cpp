#include "Image/MovieFrame/HeifPicture.h"

#include <libheif/heif.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <memory>

namespace Image::MovieFrame {

namespace {

constexpr int kMaxSide = 65535;

// libheif's reader callbacks over a MovieSource.
std::int64_t sourcePosition(void* userdata) { return static_cast<MovieSource*>(userdata)->seek(0, SEEK_CUR); }

int sourceRead(void* data, std::size_t size, void* userdata) {
  auto* source = static_cast<MovieSource*>(userdata);
  auto* bytes = static_cast<std::uint8_t*>(data);
  while (size > 0) {
    const std::int64_t n = source->read(bytes, static_cast<std::int64_t>(std::min<std::size_t>(size, 1 << 30)));
    if (n <= 0) return 1;  // cut short or a read error: libheif fails the file
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int sourceSeek(std::int64_t position, void* userdata) {
  return static_cast<MovieSource*>(userdata)->seek(position, SEEK_SET) == position ? 0 : 1;
}

heif_reader_grow_status sourceWait(std::int64_t targetSize, void* userdata) {
  return targetSize <= static_cast<MovieSource*>(userdata)->size() ? heif_reader_grow_status_size_reached
                                                                    : heif_reader_grow_status_size_beyond_eof;
}

struct ContextFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleFree {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageFree {
  void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsFree {
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
struct ScalerFree {
  void operator()(SwsContext* c) const { sws_freeContext(c); }
};

}  // namespace

EGrabResult grabHeifPicture(MovieSource& source, const GrabLimits& limits, Frame& frame) {
  frame = {};
  if (source.seek(0, SEEK_SET) != 0) return EGrabResult::NotAMovie;
  const std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
  if (!context) return EGrabResult::NotAMovie;
  // Grid tiles are decoded on this thread; the codecs' own workers remain.
  heif_context_set_max_decoding_threads(context.get(), 0);
  // libheif bounds each side, not the area, and a grid or overlay decodes to
  // the canvas its own descriptor declares, whatever its ispe says: a hostile
  // 55035x15003 grid behind a 64x48 ispe cost gigabytes. A picture within
  // maxPixels with a side past maxPixels/1024 is under 1024 pixels across, so
  // that bound refuses only such slivers and caps the canvas near maxPixels^2/2^20.
  const int sideLimit = static_cast<int>(std::clamp<std::int64_t>(limits.maxPixels / 1024, 1024, kMaxSide));
  heif_context_set_maximum_image_size_limit(context.get(), sideLimit);
  heif_reader reader{};
  reader.reader_api_version = 1;
  reader.get_position = &sourcePosition;
  reader.read = &sourceRead;
  reader.seek = &sourceSeek;
  reader.wait_for_file_size = &sourceWait;
  if (heif_context_read_from_reader(context.get(), &reader, &source, nullptr).code != heif_error_Ok)
    return EGrabResult::NotAMovie;

  heif_image_handle* rawHandle = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok || rawHandle == nullptr)
    return EGrabResult::NoVideo;
  const std::unique_ptr<heif_image_handle, HandleFree> handle(rawHandle);
  const int width = heif_image_handle_get_width(handle.get());
  const int height = heif_image_handle_get_height(handle.get());
  if (width <= 0 || height <= 0 || width > sideLimit || height > sideLimit ||
      std::int64_t{width} * height > limits.maxPixels)
    return EGrabResult::NoFrame;

  const std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
  if (!options) return EGrabResult::NoFrame;
  options->convert_hdr_to_8bit = 1;  // 10-bit pictures of phones and cameras
  heif_image* rawImage = nullptr;
  if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGB, options.get())
              .code != heif_error_Ok ||
      rawImage == nullptr)
    return EGrabResult::NoFrame;
  const std::unique_ptr<heif_image, ImageFree> image(rawImage);
  // The decoded picture, its transformations applied: its size may differ
  // from the handle's (a rotation swaps them).
  const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
  int stride = 0;
  const std::uint8_t* rows = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  if (rows == nullptr || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || stride < 3 * w) return EGrabResult::NoFrame;

  const double scale = std::min({1.0, limits.maxSide / double(w), limits.maxSide / double(h)});
  const int outWidth = std::max(1, static_cast<int>(w * scale + 0.5));
  const int outHeight = std::max(1, static_cast<int>(h * scale + 0.5));
  const std::unique_ptr<SwsContext, ScalerFree> scaler(sws_getContext(
      w, h, AV_PIX_FMT_RGB24, outWidth, outHeight, AV_PIX_FMT_RGB24, SWS_AREA, nullptr, nullptr, nullptr));
  if (!scaler) return EGrabResult::NoFrame;
  frame.rgb.assign(std::size_t{3} * outWidth * outHeight, 0);
  const std::uint8_t* const sourcePlanes[4] = {rows, nullptr, nullptr, nullptr};
  const int sourceStrides[4] = {stride, 0, 0, 0};
  std::uint8_t* const targetPlanes[4] = {frame.rgb.data(), nullptr, nullptr, nullptr};
  const int targetStrides[4] = {3 * outWidth, 0, 0, 0};
  if (sws_scale(scaler.get(), sourcePlanes, sourceStrides, 0, h, targetPlanes, targetStrides) != outHeight) {
    frame = {};
    return EGrabResult::NoFrame;
  }
  frame.width = static_cast<std::uint32_t>(outWidth);
  frame.height = static_cast<std::uint32_t>(outHeight);
  return EGrabResult::Grabbed;
}

}  // namespace Image::MovieFrame

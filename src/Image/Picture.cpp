#include "Image/Picture.h"

#include <algorithm>
#include <new>

#include "Image/ImageData.h"

namespace Image {

Picture::Picture(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || width > ImageData::maxSide || height > ImageData::maxSide) return;
  try {
    FPixels.assign(std::uint64_t{width} * height * 4, 0);
  } catch (const std::bad_alloc&) {
    return;
  }
  FWidth = width;
  FHeight = height;
}

namespace {

Picture convertImageData(const ImageData& data, bool keepAlpha) {
  const std::uint32_t bpp = data.bpp();
  if (bpp != 24 && bpp != 32) return Picture();
  if (data.buffer() == nullptr || data.bytes() == 0) return Picture();
  Picture picture(data.width(), data.height());
  if (picture.isNull()) return picture;
  const std::uint32_t step = bpp / 8;
  const bool alpha = keepAlpha && bpp == 32;
  for (std::uint32_t y = 0; y < picture.height(); ++y) {
    const std::uint8_t* source = data.row(picture.height() - 1 - y);
    std::uint8_t* target = picture.row(y);
    for (std::uint32_t x = 0; x < picture.width(); ++x, source += step, target += 4) {
      target[0] = source[2];
      target[1] = source[1];
      target[2] = source[0];
      target[3] = alpha ? source[3] : 255;
    }
  }
  return picture;
}

}  // namespace

Picture Picture::fromImageData(const ImageData& data) { return convertImageData(data, false); }

Picture Picture::fromImageDataWithAlpha(const ImageData& data) { return convertImageData(data, true); }

std::uint8_t* Picture::row(std::uint32_t y) {
  if (y >= FHeight) return nullptr;
  return FPixels.data() + y * rowBytes();
}

const std::uint8_t* Picture::row(std::uint32_t y) const {
  if (y >= FHeight) return nullptr;
  return FPixels.data() + y * rowBytes();
}

Picture Picture::centredOn(std::uint32_t width, std::uint32_t height) const {
  Picture target(width, height);
  if (target.isNull() || isNull()) return target;
  // Signed 64-bit offsets: a larger picture than the target has negative ones.
  const std::int64_t left = (std::int64_t{width} - FWidth) / 2;
  const std::int64_t top = (std::int64_t{height} - FHeight) / 2;
  const std::int64_t firstX = std::max<std::int64_t>(0, -left);
  const std::int64_t endX = std::min<std::int64_t>(FWidth, std::int64_t{width} - left);
  if (firstX >= endX) return target;
  for (std::int64_t y = 0; y < FHeight; ++y) {
    const std::int64_t targetY = y + top;
    if (targetY < 0 || targetY >= height) continue;
    const std::uint8_t* source = row(static_cast<std::uint32_t>(y)) + firstX * 4;
    std::uint8_t* destination = target.row(static_cast<std::uint32_t>(targetY)) + (firstX + left) * 4;
    std::copy(source, source + (endX - firstX) * 4, destination);
  }
  return target;
}

}  // namespace Image

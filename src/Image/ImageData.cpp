#include "Image/ImageData.h"

#include "Image/RGBData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace Image {

namespace {

std::unique_ptr<std::uint8_t[]> allocate(std::uint64_t bytes) {
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[bytes]);
}

}  // namespace

bool ImageData::create(std::uint32_t width, std::uint32_t height, std::uint32_t bpp, std::uint32_t roomForBpp) {
  if (width > maxSide || height > maxSide || (bpp != 24 && bpp != 32)) {
    width = 0;
    height = 0;
    bpp = 32;
  }
  const std::uint64_t oldBytes = bytes();
  const std::uint64_t newBytes = (std::uint64_t{width} * bpp + 7) / 8 * height;
  const std::uint64_t room = std::max(newBytes, (std::uint64_t{width} * std::min(roomForBpp, 32u) + 7) / 8 * height);
  FWidth = width;
  FHeight = height;
  FBpp = bpp;
  if (newBytes == oldBytes && (FBuffer || newBytes == 0) && FCapacity >= room) return true;
  FBuffer.reset();
  FCapacity = 0;
  if (newBytes == 0) return true;
  FBuffer = allocate(room);
  if (!FBuffer) {
    FWidth = 0;
    FHeight = 0;
    return false;
  }
  FCapacity = room;
  return true;
}

std::uint8_t* ImageData::row(std::uint32_t y) {
  if (y >= FHeight || !FBuffer) return nullptr;
  return FBuffer.get() + rowBytes() * y;
}

const std::uint8_t* ImageData::row(std::uint32_t y) const {
  if (y >= FHeight || !FBuffer) return nullptr;
  return FBuffer.get() + rowBytes() * y;
}

bool ImageData::convert(std::uint32_t bpp) {
  if (bpp == FBpp || !FBuffer || FWidth == 0 || FHeight == 0) return true;
  if (bpp != 24 && bpp != 32) return true;
  const std::uint64_t pixels = std::uint64_t{FWidth} * FHeight;
  const std::uint32_t from = FBpp / 8;
  const std::uint32_t to = bpp / 8;
  if (to == 4 && FCapacity >= pixels * 4) {
    // Last pixel first: pixel i's new place starts at 4i, never below the
    // old places of the pixels before it, which end at 3i.
    std::uint8_t* bytes = FBuffer.get();
    for (std::uint64_t i = pixels; i-- > 0;) {
      const std::uint8_t blue = bytes[3 * i];
      const std::uint8_t green = bytes[3 * i + 1];
      const std::uint8_t red = bytes[3 * i + 2];
      std::uint8_t* target = bytes + 4 * i;
      target[0] = blue;
      target[1] = green;
      target[2] = red;
      target[3] = 0;
    }
    FBpp = bpp;
    return true;
  }
  auto converted = allocate(pixels * to);
  if (!converted) return false;
  const std::uint8_t* source = FBuffer.get();
  std::uint8_t* target = converted.get();
  for (std::uint64_t i = 0; i < pixels; ++i, source += from, target += to) {
    target[0] = source[0];
    target[1] = source[1];
    target[2] = source[2];
    if (to == 4) target[3] = 0;
  }
  FBuffer = std::move(converted);
  FCapacity = pixels * to;
  FBpp = bpp;
  return true;
}

void ImageData::swapRedBlue() {
  if (!FBuffer) return;
  const std::uint32_t step = FBpp / 8;
  const std::uint64_t pixels = std::uint64_t{FWidth} * FHeight;
  std::uint8_t* pixel = FBuffer.get();
  for (std::uint64_t i = 0; i < pixels; ++i, pixel += step) std::swap(pixel[0], pixel[2]);
}

bool ImageData::flipVertical() {
  if (!FBuffer) return true;
  // Row by row in place: a second copy of a camera's full-size preview is
  // megabytes for each picture being decoded.
  const std::uint64_t length = rowBytes();
  for (std::uint32_t top = 0, bottom = FHeight; top + 1 < bottom; ++top, --bottom) {
    std::uint8_t* upper = FBuffer.get() + length * top;
    std::swap_ranges(upper, upper + length, FBuffer.get() + length * (bottom - 1));
  }
  return true;
}

bool ImageData::resample(std::uint32_t newWidth, std::uint32_t newHeight) {
  if (!FBuffer) return false;
  if (newWidth == FWidth && newHeight == FHeight) return true;
  if (newWidth == 0 || newHeight == 0 || newWidth > maxSide || newHeight > maxSide) return false;
  const std::uint32_t step = FBpp / 8;
  const std::uint64_t sourceRow = rowBytes();
  const std::uint64_t targetRow = std::uint64_t{newWidth} * step;
  auto target = allocate(targetRow * newHeight);
  if (!target) return false;
  const float width = static_cast<float>(FWidth);
  const float height = static_cast<float>(FHeight);
  for (std::uint32_t y = 0; y < newHeight; ++y) {
    const float y0 = static_cast<float>(y) / static_cast<float>(newHeight) * height;
    const float y1 = static_cast<float>(y + 1) / static_cast<float>(newHeight) * height;
    const auto ys = static_cast<std::uint32_t>(std::floor(y0));
    // Rounding may put the box edge a hair past the picture: clamp it.
    const auto ye = std::min(static_cast<std::uint32_t>(std::ceil(y1)), FHeight);
    const float firstRowWeight = 1.0f - (y0 - static_cast<float>(ys));
    const float lastRowWeight = 1.0f - (static_cast<float>(ye) - y1);
    for (std::uint32_t x = 0; x < newWidth; ++x) {
      const float x0 = static_cast<float>(x) / static_cast<float>(newWidth) * width;
      const float x1 = static_cast<float>(x + 1) / static_cast<float>(newWidth) * width;
      const auto xs = static_cast<std::uint32_t>(std::floor(x0));
      const auto xe = std::min(static_cast<std::uint32_t>(std::ceil(x1)), FWidth);
      const float firstColumnWeight = 1.0f - (x0 - static_cast<float>(xs));
      const float lastColumnWeight = 1.0f - (static_cast<float>(xe) - x1);
      RGBData total;
      for (std::uint32_t r = ys; r < ye; ++r) {
        const std::uint8_t* line = FBuffer.get() + sourceRow * r;
        RGBData rowSum;
        for (std::uint32_t c = xs; c < xe; ++c) {
          const std::uint8_t* pixel = line + std::uint64_t{c} * step;
          RGBData colour{pixel[2] / 255.0f, pixel[1] / 255.0f, pixel[0] / 255.0f};
          if (c == xs)
            colour *= firstColumnWeight;
          else if (c == xe - 1)
            colour *= lastColumnWeight;
          rowSum += colour;
        }
        rowSum /= (x1 - x0);
        if (r == ys)
          rowSum *= firstRowWeight;
        else if (r == ye - 1)
          rowSum *= lastRowWeight;
        total += rowSum;
      }
      total /= (y1 - y0);
      auto channel = [](float value) {
        return static_cast<std::uint8_t>(std::min(std::floor(255.0 * value + 0.5), 255.0));
      };
      std::uint8_t* out = target.get() + targetRow * y + std::uint64_t{x} * step;
      out[0] = channel(total.blue);
      out[1] = channel(total.green);
      out[2] = channel(total.red);
      if (step == 4) out[3] = 0;
    }
  }
  FBuffer = std::move(target);
  FCapacity = targetRow * newHeight;
  FWidth = newWidth;
  FHeight = newHeight;
  return true;
}

bool ImageData::scaleToFit(std::uint32_t maxWidth, std::uint32_t maxHeight) {
  if (FWidth == 0 || FHeight == 0) return resample(0, 0);
  const float factor = std::min(static_cast<float>(maxWidth) / static_cast<float>(FWidth),
                                static_cast<float>(maxHeight) / static_cast<float>(FHeight));
  if (factor >= 1.0f) return true;
  return resample(static_cast<std::uint32_t>(static_cast<float>(FWidth) * factor),
                  static_cast<std::uint32_t>(static_cast<float>(FHeight) * factor));
}

}  // namespace Image

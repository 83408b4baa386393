#include "Image/PpmShrink.h"

#include "Image/ImageData.h"

#include <algorithm>
#include <cstring>

namespace Image {

std::uint32_t ppmShrinkFactor(std::uint32_t width, std::uint32_t height, std::uint32_t boxWidth,
                              std::uint32_t boxHeight) {
  if (boxWidth == 0 || boxHeight == 0) return 1;
  return std::max<std::uint32_t>(1, std::min(width / boxWidth, height / boxHeight));
}

namespace {
std::uint32_t shrunk(std::uint32_t side, std::uint32_t factor) { return side / factor + (side % factor != 0 ? 1 : 0); }
}  // namespace

PpmShrink::PpmShrink(std::uint32_t width, std::uint32_t height, std::uint32_t factor, ImageData& picture)
    : FWidth(width), FHeight(height), FFactor(std::max<std::uint32_t>(factor, 1)), FPicture(picture) {
  const std::uint32_t outWidth = shrunk(width, FFactor);
  const std::uint32_t outHeight = shrunk(height, FFactor);
  FOk = width != 0 && height != 0 && picture.create(outWidth, outHeight, 24, 32) && picture.width() == outWidth &&
        picture.height() == outHeight;
  if (!FOk) return;
  FTotal = std::uint64_t{width} * height * 3;
  FRow.resize(std::size_t{width} * 3);
  FSums.assign(std::size_t{outWidth} * 3, 0);
}

bool PpmShrink::take(std::span<const std::uint8_t> bytes) {
  if (!FOk || bytes.size() > FTotal - FGot) return false;
  FGot += bytes.size();
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), FRow.size() - FRowFill);
    std::memcpy(FRow.data() + FRowFill, bytes.data(), n);
    FRowFill += n;
    bytes = bytes.subspan(n);
    if (FRowFill == FRow.size()) addRow();
  }
  return true;
}

void PpmShrink::addRow() {
  FRowFill = 0;
  const std::uint8_t* pixel = FRow.data();
  for (std::uint32_t x = 0; x < FWidth; ++x, pixel += 3) {
    std::uint64_t* sum = &FSums[std::size_t{x / FFactor} * 3];
    sum[0] += pixel[0];
    sum[1] += pixel[1];
    sum[2] += pixel[2];
  }
  ++FRowsDone;
  ++FRowsInBand;
  if (FRowsInBand == FFactor || FRowsDone == FHeight) emitBand();
}

void PpmShrink::emitBand() {
  std::uint8_t* out = FPicture.row((FRowsDone - 1) / FFactor);
  const std::uint32_t outWidth = FPicture.width();
  for (std::uint32_t block = 0; block < outWidth; ++block) {
    const std::uint64_t columns = std::min<std::uint64_t>(FFactor, FWidth - std::uint64_t{block} * FFactor);
    const std::uint64_t count = columns * FRowsInBand;
    for (std::size_t c = 0; c < 3; ++c) {
      std::uint64_t& sum = FSums[std::size_t{block} * 3 + c];
      *out++ = static_cast<std::uint8_t>((sum + count / 2) / count);
      sum = 0;
    }
  }
  FRowsInBand = 0;
}

}  // namespace Image

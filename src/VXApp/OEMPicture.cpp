#include "VXApp/OEMPicture.h"

#include "Configuration/OEM/Value.h"
#include "Image/ImageData.h"
#include "Image/WxPicture/WxPicture.h"

namespace VXApp {
namespace {

// Library rows (top first, red first) into the picture (bottom first, blue
// first). A picture with transparency becomes 32 bpp with alpha in the fourth
// byte, so icons keep their see-through pixels; an opaque one stays 24 bpp.
class PictureFiller : public Image::WxPicture::PictureSink {
 public:
  explicit PictureFiller(Image::ImageData& picture) : FPicture(picture) {}

  bool begin(std::uint32_t width, std::uint32_t height) override { return create(width, height, 24); }
  bool wantsAlpha() override { return create(FPicture.width(), FPicture.height(), 32); }
  bool row(std::uint32_t y, const std::uint8_t* rgb) override {
    std::uint8_t* target = targetRow(y);
    if (!target) return false;
    const std::uint32_t step = FPicture.bpp() / 8;
    for (std::uint32_t x = 0; x < FPicture.width(); ++x, rgb += 3, target += step) {
      target[0] = rgb[2];
      target[1] = rgb[1];
      target[2] = rgb[0];
    }
    return true;
  }
  bool alphaRow(std::uint32_t y, const std::uint8_t* alpha) override {
    std::uint8_t* target = targetRow(y);
    if (!target || FPicture.bpp() != 32) return false;
    for (std::uint32_t x = 0; x < FPicture.width(); ++x, target += 4) target[3] = alpha[x];
    return true;
  }

 private:
  bool create(std::uint32_t width, std::uint32_t height, std::uint32_t bpp) {
    return FPicture.create(width, height, bpp) && FPicture.width() == width && FPicture.height() == height;
  }
  std::uint8_t* targetRow(std::uint32_t y) {
    return y < FPicture.height() ? FPicture.row(FPicture.height() - 1 - y) : nullptr;
  }

  Image::ImageData& FPicture;
};

}  // namespace

std::shared_ptr<const Image::ImageData> emptyPicture() {
  static const std::shared_ptr<const Image::ImageData> empty = std::make_shared<Image::ImageData>();
  return empty;
}

std::shared_ptr<const Image::ImageData> pictureFromOEM(const OEM::Value& value) {
  const char* data = value.value().getBlobData();
  const unsigned long size = value.value().getBlobSize();
  if (data == nullptr || size == 0) return emptyPicture();
  auto picture = std::make_shared<Image::ImageData>();
  PictureFiller filler(*picture);
  if (!Image::WxPicture::loadMemory(data, size, filler)) return emptyPicture();
  return picture;
}

}  // namespace VXApp

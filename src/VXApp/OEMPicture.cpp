#include "VXApp/OEMPicture.h"

#include "Configuration/OEM/Value.h"
#include "Image/ImageData.h"
#include "Image/WxPicture/WxPicture.h"

namespace VXApp {
namespace {

// Library rows (top first, red first) into the picture (bottom first, blue
// first).
class PictureFiller : public Image::WxPicture::PictureSink {
 public:
  explicit PictureFiller(Image::ImageData& picture) : FPicture(picture) {}

  bool begin(std::uint32_t width, std::uint32_t height) override {
    return FPicture.create(width, height, 24) && FPicture.width() == width && FPicture.height() == height;
  }
  bool row(std::uint32_t y, const std::uint8_t* rgb) override {
    if (y >= FPicture.height()) return false;
    std::uint8_t* target = FPicture.row(FPicture.height() - 1 - y);
    if (!target) return false;
    for (std::uint32_t x = 0; x < FPicture.width(); ++x, rgb += 3, target += 3) {
      target[0] = rgb[2];
      target[1] = rgb[1];
      target[2] = rgb[0];
    }
    return true;
  }

 private:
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

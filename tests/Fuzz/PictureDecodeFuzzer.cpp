// The picture loader's library decodes: the input as a picture of any format
// and as a JPEG stream (the raw converter's thumbnails), each copied into an
// ImageData the way the loader copies it, then shrunk as the producers do.
// Our WBMP decoder and the JPEG scan walk also run over the input directly, so
// that inputs identification claims for another format still reach them.

#include "BlockIO/MemoryDataView.h"
#include "Fuzz/FuzzKit.h"
#include "Image/ImageData.h"
#include "Image/WxPicture/JpegScans.h"
#include "Image/WxPicture/Wbmp.h"
#include "Image/WxPicture/WxPicture.h"

namespace {

class Copier : public Image::WxPicture::PictureSink {
public:
  bool begin(std::uint32_t width, std::uint32_t height) override {
    return FPicture.create(width, height, 24) && FPicture.width() == width;
  }
  bool row(std::uint32_t y, const std::uint8_t* rgb) override {
    std::uint8_t* target = FPicture.row(FPicture.height() - 1 - y);
    if (!target) return false;
    for (std::uint32_t x = 0; x < FPicture.width() * 3; x += 3) {
      target[x] = rgb[x + 2];
      target[x + 1] = rgb[x + 1];
      target[x + 2] = rgb[x];
    }
    return true;
  }
  void finish() {
    // Only a crash or a bad read counts; a refused step ends the chain.
    if (FPicture.convert(32)) (void)FPicture.scaleToFit(16, 12);
  }

private:
  Image::ImageData FPicture;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Copier any;
  if (Image::WxPicture::loadMemory(data, size, any)) any.finish();
  Copier jpeg;
  if (Image::WxPicture::loadJpeg(data, size, jpeg)) jpeg.finish();
  Utils::MemoryDataView view(std::span<const std::uint8_t>(data, size));
  Copier wbmp;
  if (Image::WxPicture::decodeWbmp(view, size, wbmp) == Image::WxPicture::wbmpDecoded) wbmp.finish();
  const auto scans = Image::WxPicture::countJpegScans(view, size);
  if (scans.scans > Image::WxPicture::maxJpegScans + 1) __builtin_trap();  // the walk must stop at the limit
  return 0;
}

#include "Image/PictureSource.h"

#include "Foundation/File.h"

namespace Image {

PictureSource::PictureSource(std::string name, Opener opener, std::shared_ptr<const std::vector<std::uint8_t>> thumbnail)
    : FName(std::move(name)), FOpener(std::move(opener)), FThumbnail(std::move(thumbnail)) {}

std::shared_ptr<const PictureSource> PictureSource::fromFile(std::string path) {
  auto source = std::make_shared<PictureSource>(path, [path]() -> std::unique_ptr<Utils::RandomAccessStream> {
    auto file = std::make_unique<Files::File>(path);
    if (!file->open(false)) return nullptr;
    return file;
  });
  source->FPath = std::move(path);
  return source;
}

const std::vector<std::uint8_t>& PictureSource::thumbnail() const {
  static const std::vector<std::uint8_t> none;
  return FThumbnail ? *FThumbnail : none;
}

std::shared_ptr<const PictureSource> PictureSource::withoutThumbnail() const {
  auto copy = std::make_shared<PictureSource>(FName, FOpener);
  copy->FPath = FPath;
  return copy;
}

std::unique_ptr<Utils::RandomAccessStream> PictureSource::open() const {
  return FOpener ? FOpener() : nullptr;
}

}  // namespace Image

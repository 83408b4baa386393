#include "Image/PictureSource.h"

#include "Foundation/File.h"

namespace Image {

PictureSource::PictureSource(std::string name, Opener opener, std::vector<std::uint8_t> thumbnail)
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

std::unique_ptr<Utils::RandomAccessStream> PictureSource::open() const {
  return FOpener ? FOpener() : nullptr;
}

}  // namespace Image

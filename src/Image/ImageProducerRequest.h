#pragma once

#include "FileInfo/FileTypeEnum.h"
#include "Image/PictureSource.h"

#include <atomic>
#include <memory>
#include <string>

namespace Image {

// What a cache asks of a producer: one file to decode as a thumbnail and/or a
// full picture, each shrunk to its maximum size. Lower priorities are served
// first. The canceled flag only ever goes from false to true; the GUI thread
// and the worker holding the request both touch it.
class ImageProducerRequest {
public:
  // A file by name.
  ImageProducerRequest(std::string fileName, FileInf::EFileType fileType)
      : FSource(PictureSource::fromFile(std::move(fileName))), FFileType(fileType) {}
  // Any source (a found file's runs on the device); shared with the cache.
  ImageProducerRequest(std::shared_ptr<const PictureSource> source, FileInf::EFileType fileType)
      : FSource(std::move(source)), FFileType(fileType) {}
  ImageProducerRequest(const ImageProducerRequest& other)
      : FSource(other.FSource),
        FFileType(other.FFileType),
        FThumbnailMaxWidth(other.FThumbnailMaxWidth),
        FThumbnailMaxHeight(other.FThumbnailMaxHeight),
        FImageMaxWidth(other.FImageMaxWidth),
        FImageMaxHeight(other.FImageMaxHeight),
        FPriority(other.FPriority),
        FCanceled(other.FCanceled.load()) {}
  ImageProducerRequest& operator=(const ImageProducerRequest&) = delete;

  void setThumbnailSize(int width, int height) {
    FThumbnailMaxWidth = width;
    FThumbnailMaxHeight = height;
  }
  void setImageSize(int width, int height) {
    FImageMaxWidth = width;
    FImageMaxHeight = height;
  }
  void setPriority(int priority) { FPriority = priority; }
  void setCanceled() { FCanceled = true; }

  // The source's name: the file's path for a file.
  const std::string& fileName() const { return FSource->name(); }
  const PictureSource& source() const { return *FSource; }
  FileInf::EFileType fileType() const { return FFileType; }
  int thumbnailMaxWidth() const { return FThumbnailMaxWidth; }
  int thumbnailMaxHeight() const { return FThumbnailMaxHeight; }
  int imageMaxWidth() const { return FImageMaxWidth; }
  int imageMaxHeight() const { return FImageMaxHeight; }
  int priority() const { return FPriority; }
  bool canceled() const { return FCanceled; }
  bool thumbnail() const { return FThumbnailMaxWidth > 0 && FThumbnailMaxHeight > 0; }
  bool image() const { return FImageMaxWidth > 0 && FImageMaxHeight > 0; }

private:
  std::shared_ptr<const PictureSource> FSource;
  FileInf::EFileType FFileType;
  int FThumbnailMaxWidth = 0;
  int FThumbnailMaxHeight = 0;
  int FImageMaxWidth = 0;
  int FImageMaxHeight = 0;
  int FPriority = 0;
  std::atomic<bool> FCanceled{false};
};

}  // namespace Image

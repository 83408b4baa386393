#pragma once

#include "FileInfo/FileTypeEnum.h"

#include <atomic>
#include <string>

namespace Image {

// What a cache asks of a producer: one file to decode as a thumbnail and/or a
// full picture, each shrunk to its maximum size. Lower priorities are served
// first. The canceled flag only ever goes from false to true; the GUI thread
// and the worker holding the request both touch it.
class ImageProducerRequest {
public:
  ImageProducerRequest(std::string fileName, FileInf::EFileType fileType)
      : FFileName(std::move(fileName)), FFileType(fileType) {}
  ImageProducerRequest(const ImageProducerRequest& other)
      : FFileName(other.FFileName),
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

  const std::string& fileName() const { return FFileName; }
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
  std::string FFileName;
  FileInf::EFileType FFileType;
  int FThumbnailMaxWidth = 0;
  int FThumbnailMaxHeight = 0;
  int FImageMaxWidth = 0;
  int FImageMaxHeight = 0;
  int FPriority = 0;
  std::atomic<bool> FCanceled{false};
};

}  // namespace Image

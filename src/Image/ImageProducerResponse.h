#pragma once

#include "Image/ImageData.h"
#include "Image/ImageParseResult.h"
#include "Image/ImageProducerRequest.h"

#include <memory>

namespace Image {

// A worker's answer to one request; owns the request and the pictures until
// the cache takes them. Both results start as Canceled.
class ImageProducerResponse {
public:
  explicit ImageProducerResponse(std::unique_ptr<ImageProducerRequest> request) : FRequest(std::move(request)) {}

  // The opaque handle that addRequest gave out for this request.
  const void* requestHandle() const { return FRequest.get(); }
  ImageProducerRequest& request() { return *FRequest; }
  const ImageProducerRequest& request() const { return *FRequest; }

  EImageParseResult thumbnailResult() const { return FThumbnailResult; }
  EImageParseResult imageResult() const { return FImageResult; }
  const ImageData* thumbnailData() const { return FThumbnail.get(); }
  const ImageData* imageData() const { return FImage.get(); }
  std::unique_ptr<ImageData> takeThumbnailData() { return std::move(FThumbnail); }
  std::unique_ptr<ImageData> takeImageData() { return std::move(FImage); }

  void setThumbnail(EImageParseResult result, std::unique_ptr<ImageData> picture) {
    FThumbnailResult = result;
    FThumbnail = std::move(picture);
  }
  void setImage(EImageParseResult result, std::unique_ptr<ImageData> picture) {
    FImageResult = result;
    FImage = std::move(picture);
  }

private:
  std::unique_ptr<ImageProducerRequest> FRequest;
  std::unique_ptr<ImageData> FThumbnail;
  std::unique_ptr<ImageData> FImage;
  EImageParseResult FThumbnailResult = iprCanceled;
  EImageParseResult FImageResult = iprCanceled;
};

}  // namespace Image

#include "Image/ImageProducerThread.h"

#include "Foundation/Log.h"
#include "Foundation/MutexLock.h"
#include "Image/ImageData.h"
#include "Image/ImageLoader.h"
#include "Image/ImageProducerRequest.h"
#include "Image/ImageWorkQueue.h"
#include "Image/ImageProducerResponse.h"

#include <algorithm>
#include <exception>

namespace Image {

namespace {
constexpr int idleMS = 50;
}

ImageProducerThread::ImageProducerThread(ImageWorkQueue* producer) : FProducer(producer) {
  // A worker that could not start is reaped and started again by the
  // producer's next adjustment.
  if (!start()) LOGG_WARNING << "Could not start a picture worker: error " << result();
}

ImageProducerThread::~ImageProducerThread() {
  terminate();
  stopLoading();
  join();
}

void ImageProducerThread::stopLoading() {
  Threads::MutexLock lock(FMutex);
  FStop = true;
  if (FLoader) FLoader->cancel();
}

int ImageProducerThread::execute() {
  setName("ImageProducerThread");
  {
    Threads::MutexLock lock(FMutex);
    FLoader = std::make_unique<ImageLoader>(FProducer->converterPath());
  }
  while (!terminated()) {
    ImageProducerRequest* request = FProducer->nextRequest();
    if (!request) {
      FProducer->awaitRequest(idleMS);
      continue;
    }
    auto* response = new ImageProducerResponse(std::unique_ptr<ImageProducerRequest>(request));
    try {
      answer(*response);
    } catch (const std::exception& error) {
      // Out of memory while shrinking, say: the request is answered anyway, so
      // the cache never waits for it.
      LOGG_ERROR << "Decoding " << request->fileName() << " failed: " << error.what();
    }
    FProducer->pushResponse(response);
  }
  return 1;
}

EImageParseResult ImageProducerThread::decode(const ImageProducerRequest& request, ImageData& picture, int mode) {
  // Decoded no larger than the mode's box needs: a photo's thumbnail never
  // holds the photo's full-size pixels (libjpeg scales while it decodes).
  const bool thumbnail = mode == ImageLoader::modeThumbnail;
  const int width = thumbnail ? request.thumbnailMaxWidth() : request.imageMaxWidth();
  const int height = thumbnail ? request.thumbnailMaxHeight() : request.imageMaxHeight();
  const WxPicture::FitBox fit{static_cast<std::uint32_t>(std::max(width, 0)),
                              static_cast<std::uint32_t>(std::max(height, 0))};
  return FLoader->load(request.source(), request.fileType(), &picture, mode, fit);
}

void ImageProducerThread::answer(ImageProducerResponse& response) {
  ImageProducerRequest& request = response.request();
  auto abandoned = [&] { return FStop || request.canceled(); };
  if (abandoned()) {
    request.setCanceled();
    return;
  }

  if (request.thumbnail()) {
    auto picture = std::make_unique<ImageData>();
    const EImageParseResult result = decode(request, *picture, ImageLoader::modeThumbnail);
    if (result != iprSuccess) {
      response.setThumbnail(result, nullptr);
      return;
    }
    if (abandoned()) {
      request.setCanceled();
      response.setThumbnail(iprCanceled, nullptr);
      return;
    }
    if (!picture->scaleToFit(static_cast<std::uint32_t>(request.thumbnailMaxWidth()),
                             static_cast<std::uint32_t>(request.thumbnailMaxHeight()))) {
      response.setThumbnail(iprFailed, nullptr);
      return;
    }
    response.setThumbnail(iprSuccess, std::move(picture));
  } else {
    response.setThumbnail(iprSuccess, nullptr);
  }

  if (abandoned()) {
    request.setCanceled();
    return;
  }

  if (request.image()) {
    auto picture = std::make_unique<ImageData>();
    const EImageParseResult result = decode(request, *picture, ImageLoader::modeImage);
    if (result != iprSuccess) {
      response.setImage(result, nullptr);
      return;
    }
    if (abandoned()) {
      request.setCanceled();
      response.setImage(iprCanceled, nullptr);
      return;
    }
    // A picture that cannot be shrunk (no memory for the smaller copy) is
    // kept at its decoded size.
    if (!picture->scaleToFit(static_cast<std::uint32_t>(request.imageMaxWidth()),
                             static_cast<std::uint32_t>(request.imageMaxHeight())))
      LOGG_DEBUG << "Kept " << request.fileName() << " at its decoded size: it could not be shrunk";
    response.setImage(iprSuccess, std::move(picture));
  } else {
    response.setImage(iprSuccess, nullptr);
  }
}

}  // namespace Image

#pragma once

#include "Foundation/Mutex.h"
#include "Foundation/Thread.h"
#include "Image/ImageParseResult.h"

#include <atomic>
#include <memory>

namespace Image {

class ImageData;
class ImageLoader;
class ImageProducerRequest;
class ImageProducerResponse;
class ImageWorkQueue;

// One picture worker: takes the most urgent request of its producer, decodes it
// with its own loader, shrinks the pictures and posts the response. Starts in
// the constructor; the producer stops it (terminate) and deletes it once it
// has ended.
class ImageProducerThread : public Threads::Thread {
public:
  explicit ImageProducerThread(ImageWorkQueue* producer);
  ~ImageProducerThread() override;

  int execute() override;
  // Any thread: the request in hand is abandoned and a decode in progress gives up.
  void stopLoading();

private:
  void answer(ImageProducerResponse& response);
  EImageParseResult decode(const ImageProducerRequest& request, ImageData& picture, int mode);

  Threads::Mutex FMutex;  // guards FLoader's creation against stopLoading
  ImageWorkQueue* FProducer;
  std::unique_ptr<ImageLoader> FLoader;
  std::atomic<bool> FStop{false};
};

}  // namespace Image

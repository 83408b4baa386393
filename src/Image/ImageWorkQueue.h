#pragma once

#include <string>

namespace Image {

class ImageProducerRequest;
class ImageProducerResponse;

// The worker side of a picture producer: what a worker thread takes its
// requests from and hands its responses to. Called from the worker threads.
class ImageWorkQueue {
public:
  // The most urgent request, now the caller's; null when none is waiting.
  virtual ImageProducerRequest* nextRequest() = 0;
  // An idle worker's pause: until a request is queued, the workers are asked
  // to stop, or the time is up.
  virtual void awaitRequest(int milliseconds) = 0;
  // Takes the response; waits while the response queue is full.
  virtual void pushResponse(ImageProducerResponse* response) = 0;
  // The raw converter the workers' loaders run.
  virtual const std::string& converterPath() const = 0;

protected:
  ~ImageWorkQueue() = default;
};

}  // namespace Image

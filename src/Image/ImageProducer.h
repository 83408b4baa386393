#pragma once

#include "Foundation/Mutex.h"
#include "Foundation/ThreadQueue.h"
#include "Image/ImageWorkQueue.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Image {

class ImageProducerRequest;
class ImageProducerResponse;
class ImageProducerThread;

// A pool of picture workers with a priority queue of requests and a bounded
// queue (64) of responses. Every operation but nextRequest and pushResponse
// belongs to the owner's (GUI) thread; those two are the workers'.
class ImageProducer : public ImageWorkQueue {
public:
  static constexpr std::uint64_t responseCapacity = 64;

  // Starts defaultThreadCount workers at once.
  explicit ImageProducer(std::string converterPath);
  // Stops every worker (a decode in progress is cancelled) and waits for all.
  ~ImageProducer();
  ImageProducer(const ImageProducer&) = delete;
  ImageProducer& operator=(const ImageProducer&) = delete;

  // 0 counts as 1.
  void setThreadCount(std::uint32_t count);
  // One worker per processor less one, at least one.
  static std::uint32_t defaultThreadCount();
  // Reaps ended workers, starts missing ones, asks the oldest surplus ones to stop.
  void adjustThreads();
  // Workers held now, stopping ones included.
  std::size_t workerCount() const { return FThreads.size(); }

  // A copy of the request joins the queue; the copy is the handle.
  const void* addRequest(const ImageProducerRequest& request);
  // A queued request is deleted and never answered; one a worker holds is
  // answered with its canceled flag set.
  void cancelRequest(const void* handle);
  // Null when none is waiting; without waiting.
  ImageProducerResponse* popResponse();
  // Responses waiting to be popped now.
  std::uint64_t waitingResponses() const { return FResponses.size(); }

  // Worker side.
  ImageProducerRequest* nextRequest() override;
  void awaitRequest(int milliseconds) override;
  // Waits while 64 responses wait.
  void pushResponse(ImageProducerResponse* response) override;
  const std::string& converterPath() const override { return FConverterPath; }

private:
  void deleteWaitingResponses();
  // Ends the idle pauses of every worker: one asked to stop sees it at once.
  void wakeIdleWorkers();

  std::deque<ImageProducerThread*> FThreads;
  std::string FConverterPath;
  using RequestList = std::list<ImageProducerRequest*>;
  Threads::Mutex FMutex;  // guards FRequests and FQueued
  std::map<int, RequestList> FRequests;
  // Where each queued request stands in its list: a cancel at the end of a
  // scan of many thousand files must not walk the queue for each.
  std::unordered_map<const ImageProducerRequest*, RequestList::iterator> FQueued;
  std::atomic<std::size_t> FQueuedCount{0};  // FQueued's size, read by idle workers without FMutex
  std::mutex FIdleMutex;  // guards FWakeups; the idle workers' condition
  std::condition_variable FIdle;
  std::uint64_t FWakeups = 0;
  Threads::ThreadQueue<ImageProducerResponse*> FResponses{responseCapacity};
  std::uint32_t FThreadCount = 1;
};

}  // namespace Image

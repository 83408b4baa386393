#include "Image/ImageProducer.h"

#include "Foundation/MutexLock.h"
#include "Foundation/Sleep.h"
#include "Image/ImageProducerRequest.h"
#include "Image/ImageProducerResponse.h"
#include "Image/ImageProducerThread.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace Image {

namespace {

// How often a closing producer looks for workers that have ended.
constexpr int stopPollMS = 2;

}  // namespace

ImageProducer::ImageProducer(std::string converterPath) : FConverterPath(std::move(converterPath)) {
  setThreadCount(defaultThreadCount());
}

ImageProducer::~ImageProducer() {
  {
    Threads::MutexLock lock(FMutex);
    for (auto& [priority, requests] : FRequests)
      for (ImageProducerRequest* request : requests) delete request;
    FRequests.clear();
    FQueued.clear();
    FQueuedCount = 0;
  }
  FThreadCount = 0;
  for (ImageProducerThread* thread : FThreads) {
    thread->terminate();
    thread->stopLoading();
  }
  wakeIdleWorkers();
  while (!FThreads.empty()) {
    adjustThreads();
    // Idle workers were woken and end at once; one still decoding ends when
    // its cancelled converter does. A short pause keeps closing prompt.
    Utils::sleepMS(stopPollMS);
    // Room for a worker that waits in pushResponse, so that it can end.
    deleteWaitingResponses();
  }
  deleteWaitingResponses();
}

void ImageProducer::wakeIdleWorkers() {
  {
    std::lock_guard<std::mutex> lock(FIdleMutex);
    ++FWakeups;
  }
  FIdle.notify_all();
}

void ImageProducer::awaitRequest(int milliseconds) {
  std::unique_lock<std::mutex> lock(FIdleMutex);
  const std::uint64_t seen = FWakeups;
  FIdle.wait_for(lock, std::chrono::milliseconds(milliseconds),
                 [&] { return FQueuedCount.load() != 0 || FWakeups != seen; });
}

void ImageProducer::deleteWaitingResponses() {
  for (;;) {
    auto [taken, response] = FResponses.pop(0);
    if (!taken) break;
    delete response;
  }
}

void ImageProducer::setThreadCount(std::uint32_t count) {
  FThreadCount = std::max<std::uint32_t>(count, 1);
  adjustThreads();
}

std::uint32_t ImageProducer::defaultThreadCount() {
  const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
  if (processors <= 1) return 1;
  return static_cast<std::uint32_t>(std::min<long>(processors - 1, 1024));
}

void ImageProducer::adjustThreads() {
  for (auto it = FThreads.begin(); it != FThreads.end();) {
    if (!(*it)->isRunning()) {
      delete *it;
      it = FThreads.erase(it);
    } else {
      ++it;
    }
  }
  while (FThreads.size() < FThreadCount) FThreads.push_back(new ImageProducerThread(this));
  // The oldest stop first; they finish the request in hand and are reaped later.
  if (FThreads.size() > FThreadCount) {
    const std::size_t surplus = FThreads.size() - FThreadCount;
    for (std::size_t i = 0; i < surplus; ++i) FThreads[i]->terminate();
    wakeIdleWorkers();
  }
}

const void* ImageProducer::addRequest(const ImageProducerRequest& request) {
  adjustThreads();
  auto* copy = new ImageProducerRequest(request);
  {
    Threads::MutexLock lock(FMutex);
    RequestList& list = FRequests[copy->priority()];
    FQueued.emplace(copy, list.insert(list.end(), copy));
    FQueuedCount = FQueued.size();
  }
  // Through the idle mutex: a worker between its test and its wait cannot
  // miss the notice.
  { std::lock_guard<std::mutex> lock(FIdleMutex); }
  FIdle.notify_one();
  return copy;
}

void ImageProducer::cancelRequest(const void* handle) {
  adjustThreads();
  // The handle is the request record; the GUI thread alone frees records, so it
  // is alive here (queued, or held by a worker or a waiting response).
  auto* request = static_cast<ImageProducerRequest*>(const_cast<void*>(handle));
  if (request->canceled()) return;
  Threads::MutexLock lock(FMutex);
  request->setCanceled();
  const auto queued = FQueued.find(request);
  if (queued == FQueued.end()) return;
  auto list = FRequests.find(request->priority());
  list->second.erase(queued->second);
  FQueued.erase(queued);
  FQueuedCount = FQueued.size();
  delete request;
  if (list->second.empty()) FRequests.erase(list);
}

ImageProducerRequest* ImageProducer::nextRequest() {
  Threads::MutexLock lock(FMutex);
  if (FRequests.empty()) return nullptr;
  auto first = FRequests.begin();
  ImageProducerRequest* request = first->second.front();
  first->second.pop_front();
  FQueued.erase(request);
  FQueuedCount = FQueued.size();
  if (first->second.empty()) FRequests.erase(first);
  return request;
}

ImageProducerResponse* ImageProducer::popResponse() {
  adjustThreads();
  auto [taken, response] = FResponses.pop(0);
  return taken ? response : nullptr;
}

void ImageProducer::pushResponse(ImageProducerResponse* response) { FResponses.push(response); }

}  // namespace Image

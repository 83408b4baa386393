#include "Recovery/FileInformationThread.h"

#include <algorithm>
#include <thread>

namespace VXApp {

FileInformationThread::FileInformationThread(Threads::ThreadQueue<ScanThreadEvent*>& events, unsigned readers)
    : FEvents(events), FWaiting(queueCapacity), FReaders(std::max(1u, readers)) {}

FileInformationThread::~FileInformationThread() { finish(true); }

unsigned FileInformationThread::defaultReaders() {
  return std::thread::hardware_concurrency() > 1 ? 2 : 1;
}

int FileInformationThread::execute() {
  setName("FileInformationThread");
  return read();
}

int FileInformationThread::Reader::execute() {
  setName("FileInformationThread");
  return FOwner.read();
}

int FileInformationThread::read() {
  for (;;) {
    // The window takes the events on a timer of tens of milliseconds: a
    // few more in between cost it nothing.
    const Job job = FWaiting.popWithin(std::chrono::milliseconds(5));
    if (job.Event == nullptr) return 0;
    if (!FTornDown) job.Event->readFileInfo();
    passOn(job);
  }
}

void FileInformationThread::passOn(const Job& job) {
  std::unique_lock<std::mutex> lock(FTurnMutex);
  FTurn.wait(lock, [&] { return FNextOut == job.Number; });
  // The queue's push may wait for the window; the others wait for their
  // turn meanwhile anyway.
  if (FTornDown)
    delete job.Event;
  else
    FEvents.push(job.Event);
  ++FNextOut;
  lock.unlock();
  FTurn.notify_all();
}

void FileInformationThread::add(ScanThreadEventFileRecoveryCompleted* event) {
  if (!FStarted) {
    FStarted = start();
    for (unsigned n = 1; FStarted && n < FReaders; ++n) {
      auto reader = std::make_unique<Reader>(*this);
      if (!reader->start()) break;
      FMoreReaders.push_back(std::move(reader));
    }
  }
  if (FStarted) {
    FWaiting.push(Job{FAdded++, event});
    return;
  }
  event->readFileInfo();
  FEvents.push(event);
}

void FileInformationThread::finish(bool tornDown) {
  if (!FStarted) return;
  if (tornDown) FTornDown = true;
  // One end for each thread: a thread takes only one.
  for (std::size_t n = 0; n <= FMoreReaders.size(); ++n) FWaiting.push(Job{});
  join();
  FMoreReaders.clear();
  FStarted = false;
  FTornDown = false;
  FAdded = 0;
  FNextOut = 0;
}

}  // namespace VXApp

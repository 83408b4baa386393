#include "Recovery/FileInformationThread.h"

namespace VXApp {

FileInformationThread::FileInformationThread(Threads::ThreadQueue<ScanThreadEvent*>& events)
    : FEvents(events), FWaiting(queueCapacity) {}

FileInformationThread::~FileInformationThread() { finish(true); }

int FileInformationThread::execute() {
  setName("FileInformationThread");
  for (;;) {
    // The window takes the events on a timer of tens of milliseconds: a
    // few more in between cost it nothing.
    ScanThreadEventFileRecoveryCompleted* event = FWaiting.popWithin(std::chrono::milliseconds(5));
    if (event == nullptr) return 0;
    if (FTornDown) {
      delete event;
      continue;
    }
    event->readFileInfo();
    FEvents.push(event);
  }
}

void FileInformationThread::add(ScanThreadEventFileRecoveryCompleted* event) {
  if (!FStarted) FStarted = start();
  if (FStarted) {
    FWaiting.push(event);
    return;
  }
  event->readFileInfo();
  FEvents.push(event);
}

void FileInformationThread::finish(bool tornDown) {
  if (!FStarted) return;
  if (tornDown) FTornDown = true;
  FWaiting.push(nullptr);
  join();
  FStarted = false;
  FTornDown = false;
}

}  // namespace VXApp

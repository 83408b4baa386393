#pragma once

#include <atomic>
#include <cstdint>

#include "Foundation/HandOffQueue.h"
#include "Foundation/Thread.h"
#include "Foundation/ThreadQueue.h"
#include "Recovery/ScanThreadEvent.h"

namespace VXApp {

// Reads each completed work file's type information on a thread of its own
// and then passes its completed event on to the scan's event queue, in the
// order the files were added. The JPEG handler walks a whole picture (about
// 2 ms for a camera's photo): on the engine's writer thread that held up the
// writing of the next files, and with them the scan, whose read cache kept
// their chunks meanwhile.
//
// The thread starts with the first add; when it cannot start, information is
// read on the caller's thread. Threads: add and finish come from the scan
// thread; the event queue is the scan thread's, popped by the GUI thread.
class FileInformationThread : public Threads::Thread {
 public:
  // Completed files waiting to be read before add waits; each keeps its work
  // file open.
  static constexpr std::uint64_t queueCapacity = 64;

  explicit FileInformationThread(Threads::ThreadQueue<ScanThreadEvent*>& events);
  // Finishes as a torn-down scan does.
  ~FileInformationThread() override;

  int execute() override;

  // Takes the event, whose information has not been read yet.
  void add(ScanThreadEventFileRecoveryCompleted* event);
  // Returns once every added event is in the event queue and the thread has
  // ended. tornDown: the scan is being torn down and nobody will look at the
  // events still waiting: they are deleted, their work files with them.
  void finish(bool tornDown);

 private:
  Threads::ThreadQueue<ScanThreadEvent*>& FEvents;
  // Null asks the thread to end.
  Threads::HandOffQueue<ScanThreadEventFileRecoveryCompleted*> FWaiting;
  std::atomic<bool> FTornDown{false};
  bool FStarted = false;
};

}  // namespace VXApp

#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Foundation/HandOffQueue.h"
#include "Foundation/Thread.h"
#include "Foundation/ThreadQueue.h"
#include "Recovery/ScanThreadEvent.h"

namespace VXApp {

// Reads each completed found file's type information (from its work file,
// or from its runs on the device) on threads of their own
// and then passes its completed event on to the scan's event queue, in the
// order the files were added. The JPEG handler walks a whole picture (about
// 2 ms for a camera's photo): on the engine's writer thread that held up the
// writing of the next files, and with them the scan, whose read cache kept
// their chunks meanwhile. On a disk of many small files one such thread
// could not keep up with the scan either, so several read, each file in
// turn, and pass their events on in the order added.
//
// The threads start with the first add; when none can start, information is
// read on the caller's thread. Threads: add and finish come from the scan
// thread; the event queue is the scan thread's, popped by the GUI thread.
class FileInformationThread : public Threads::Thread {
 public:
  // Completed files waiting to be read before add waits; each keeps its work
  // file open.
  static constexpr std::uint64_t queueCapacity = 64;

  // `readers`: how many threads read (at least one).
  explicit FileInformationThread(Threads::ThreadQueue<ScanThreadEvent*>& events, unsigned readers = defaultReaders());
  // Finishes as a torn-down scan does.
  ~FileInformationThread() override;

  // Two, one on a single core. On the dense bench image (159,274 files, 8
  // cores) two took the scan from 6.5 s to 5.9 s, and four made it 8.6 s:
  // they stand waiting for their turns and for the cores the scan needs.
  static unsigned defaultReaders();

  int execute() override;

  // Takes the event, whose information has not been read yet.
  void add(ScanThreadEventFileRecoveryCompleted* event);
  // Returns once every added event is in the event queue and the threads
  // have ended. tornDown: the scan is being torn down and nobody will look
  // at the events still waiting: they are deleted, their work files with
  // them.
  void finish(bool tornDown);

 private:
  // A further reading thread; its body is the owner's.
  class Reader : public Threads::Thread {
   public:
    explicit Reader(FileInformationThread& owner) : FOwner(owner) {}
    ~Reader() override { join(); }
    int execute() override;

   private:
    FileInformationThread& FOwner;
  };

  // A file to read, numbered in the order added; a null event ends a thread.
  struct Job {
    std::uint64_t Number = 0;
    ScanThreadEventFileRecoveryCompleted* Event = nullptr;
  };

  int read();
  // Waits for the job's turn, passes its event on (or deletes it when torn
  // down) and gives the turn to the next.
  void passOn(const Job& job);

  Threads::ThreadQueue<ScanThreadEvent*>& FEvents;
  Threads::HandOffQueue<Job> FWaiting;
  const unsigned FReaders;
  std::vector<std::unique_ptr<Reader>> FMoreReaders;
  std::uint64_t FAdded = 0;  // the scan thread's
  std::mutex FTurnMutex;
  std::condition_variable FTurn;
  std::uint64_t FNextOut = 0;
  std::atomic<bool> FTornDown{false};
  bool FStarted = false;
};

}  // namespace VXApp

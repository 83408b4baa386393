#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "Foundation/Thread.h"

namespace VXApp {

class WorkDirectories;

// Keeps a few spare work files made ahead while a scan runs, on a thread of
// its own, so that the scan thread finds one for each found file instead of
// creating it (WorkDirectories::makeSpareFile). When no volume can take one
// it waits for the next wake.
//
// Threads: start, wake, taken and stop come from the scan thread.
class SpareWorkFiles : public Threads::Thread {
 public:
  static constexpr std::size_t spares = 16;
  // Fewer left than this wakes the thread: it then makes them in a run, and
  // the scan thread does not wake it for every file it takes.
  static constexpr std::size_t refillBelow = spares / 2;

  // The work directories are not owned and outlive the object.
  explicit SpareWorkFiles(WorkDirectories& workDirectories);
  ~SpareWorkFiles() override;

  int execute() override;
  // A spare may have been taken: make more.
  void wake();
  // A work file was asked for, and `sparesLeft` remain: wakes the thread
  // when they run low.
  void taken(std::size_t sparesLeft);
  // Ends the thread and deletes the spare files left.
  void stop();

 private:
  WorkDirectories& FWorkDirectories;
  std::mutex FMutex;
  std::condition_variable FWake;
  bool FWoken = false;
};

}  // namespace VXApp

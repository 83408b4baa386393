#pragma once

#include <signal.h>

#include <atomic>
#include <thread>

namespace VX {
class Korvex;
}

namespace CommandLine {

// SIGINT and SIGTERM are blocked in every thread (blockStopSignals, called
// first thing in main, before the engine starts any) and taken by a thread of
// this object, which cancels the scan through the engine: the writer then
// aborts (and removes) the file it was writing and the run ends as usual. A
// signal handler could not do that: the engine's cancel takes locks.
class StopSignals {
 public:
  // Blocks the stop signals in the calling thread (and so in the threads it
  // starts later), and keeps one sent to a thread that does not block them
  // (the sanitizers' runtimes start one before main) for the watcher.
  static void blockStopSignals();

  explicit StopSignals(VX::Korvex& engine);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The first stop signal that arrived, 0 while none did.
  const std::atomic<int>& stopSignal() const { return FStopSignal; }

 private:
  void watch();

  VX::Korvex& FEngine;
  sigset_t FSignals;
  std::atomic<int> FStopSignal{0};
  std::atomic<bool> FDone{false};
  std::thread FThread;
};

}  // namespace CommandLine

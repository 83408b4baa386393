#include "CommandLine/StopSignals.h"

#include "Engine/Korvex.h"

#include <pthread.h>

namespace CommandLine {

namespace {

std::atomic<int> gCaughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");
void keepStopSignal(int signal) { gCaughtSignal = signal; }

// Sent by the destructor to the watcher thread alone: it ends at once
// instead of at its next timeout, which held up every run's exit by up to
// 50 ms (a tenth of a 1 GiB scan's time as `time` measures it).
constexpr int wakeSignal = SIGUSR1;

// The stop signals and the wake signal: blocked in every thread, taken by
// the watcher.
sigset_t watchedSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, wakeSignal);
  return signals;
}

}  // namespace

void StopSignals::blockStopSignals() {
  const sigset_t signals = watchedSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  struct sigaction keep {};
  keep.sa_handler = keepStopSignal;
  sigemptyset(&keep.sa_mask);
  sigaction(SIGINT, &keep, nullptr);
  sigaction(SIGTERM, &keep, nullptr);
}

StopSignals::StopSignals(VX::Korvex& engine) : FEngine(engine), FSignals(watchedSignals()) {
  FThread = std::thread([this] { watch(); });
}

StopSignals::~StopSignals() {
  FDone = true;
  pthread_kill(FThread.native_handle(), wakeSignal);
  FThread.join();
}

void StopSignals::watch() {
  const timespec wait{0, 50 * 1000 * 1000};
  while (!FDone) {
    int signal = sigtimedwait(&FSignals, nullptr, &wait);
    if (signal == wakeSignal) continue;  // the destructor's: FDone is set
    if (signal <= 0) signal = gCaughtSignal.exchange(0);
    if (signal <= 0) continue;
    if (FStopSignal == 0) FStopSignal = signal;
    (void)FEngine.cancelScan();  // resInactive before and after the scan: the flag covers those
  }
}

}  // namespace CommandLine

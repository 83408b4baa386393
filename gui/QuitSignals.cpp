#include "QuitSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace QuitSignals {

namespace {

int pipeEnds[2] = {-1, -1};

void onSignal(int /*signal*/) {
  const int saved = errno;
  const char byte = 1;
  // Async-signal-safe; a full pipe already says that a signal came.
  [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
  errno = saved;
}

}  // namespace

int install() {
  if (pipeEnds[0] >= 0) return pipeEnds[0];
  if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
    pipeEnds[0] = pipeEnds[1] = -1;
    return -1;
  }
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  return pipeEnds[0];
}

bool drain() {
  if (pipeEnds[0] < 0) return false;
  bool signalled = false;
  char buffer[64];
  while (::read(pipeEnds[0], buffer, sizeof buffer) > 0) signalled = true;
  return signalled;
}

void uninstall() {
  if (pipeEnds[0] < 0) return;
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  pipeEnds[0] = pipeEnds[1] = -1;
}

}  // namespace QuitSignals

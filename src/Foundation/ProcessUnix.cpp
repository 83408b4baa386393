#include "Foundation/ProcessUnix.h"

#include "Foundation/Log.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

extern char** environ;

namespace Utils {

namespace {

constexpr std::uint32_t terminateGraceMs = 2000;
constexpr std::uint32_t killGraceMs = 5000;
// How long an ended child's pipes are read while something still holds them.
constexpr int exitDrainMs = 100;

void pauseMs(unsigned ms) { ::usleep(ms * 1000); }

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Moves a pipe end off descriptors 0 to 2, so that placing the three ends
// onto 0, 1 and 2 in the child cannot overwrite one with another.
bool liftAboveStandard(int& fd) {
  if (fd > 2) return true;
  const int lifted = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (lifted < 0) return false;
  ::close(fd);
  fd = lifted;
  return true;
}

// The errors of making the child itself, as opposed to those of its program
// not starting.
bool isForkError(int err) { return err == EAGAIN || err == ENOMEM; }

// A child that closed its input would otherwise raise SIGPIPE on a write,
// whose default action ends this whole program. Blocks it on this thread
// while it lives; takeBackRaised consumes the one a failed write raised
// (unless one was already pending before).
class BlockedPipeSignal {
 public:
  BlockedPipeSignal() {
    sigemptyset(&FPipeSignal);
    sigaddset(&FPipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &FPipeSignal, &FPrevious);
    sigset_t pending;
    sigpending(&pending);
    FWasPending = sigismember(&pending, SIGPIPE) == 1;
  }
  ~BlockedPipeSignal() { pthread_sigmask(SIG_SETMASK, &FPrevious, nullptr); }
  BlockedPipeSignal(const BlockedPipeSignal&) = delete;
  BlockedPipeSignal& operator=(const BlockedPipeSignal&) = delete;

  void takeBackRaised() {
    if (FWasPending) return;
    const timespec noWait{0, 0};
    sigtimedwait(&FPipeSignal, nullptr, &noWait);
  }

 private:
  sigset_t FPipeSignal;
  sigset_t FPrevious;
  bool FWasPending = false;
};

}  // namespace

ProcessImpl::~ProcessImpl() {
  if (isRunning()) {
    ::kill(FProcessID, SIGTERM);
    if (!waitFor(terminateGraceMs)) {
      ::kill(FProcessID, SIGKILL);
      if (!waitFor(killGraceMs)) {
        LOG_WARNING << "Child process " << FProcessID << " did not end after SIGKILL";
      }
    }
  }
  closePipes();
  closeFd(FProcessFd);
}

void ProcessImpl::setEnvironmentVariable(const std::string& name, const std::string& value) {
  const std::string prefix = name + "=";
  std::erase_if(FEnvironment, [&](const std::string& entry) { return entry.starts_with(prefix); });
  FEnvironment.push_back(prefix + value);
}

std::vector<std::string> ProcessImpl::childEnvironment() const {
  if (FEnvironment.empty()) return {};
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view inherited(*entry);
    const bool replaced = std::any_of(FEnvironment.begin(), FEnvironment.end(), [&](const std::string& own) {
      return inherited.starts_with(std::string_view(own).substr(0, own.find('=') + 1));
    });
    if (!replaced) result.emplace_back(inherited);
  }
  result.insert(result.end(), FEnvironment.begin(), FEnvironment.end());
  return result;
}

bool ProcessImpl::start() {
  if (isRunning()) {
    LOG_ERROR << "Process already running";
    return false;
  }
  FOutput.clear();
  FErrors.clear();

  int pipes[3][2];
  int created = 0;
  for (; created < 3; ++created) {
    if (::pipe2(pipes[created], O_CLOEXEC) != 0) break;
  }
  if (created < 3) {
    FExitCode = errno;
    for (int i = 0; i < created; ++i) {
      ::close(pipes[i][0]);
      ::close(pipes[i][1]);
    }
    LOG_ERROR << "Could not create pipes";
    return false;
  }
  FInputRead = pipes[0][0];
  FInputWrite = pipes[0][1];
  FOutputRead = pipes[1][0];
  FOutputWrite = pipes[1][1];
  FErrorRead = pipes[2][0];
  FErrorWrite = pipes[2][1];
  if (!liftAboveStandard(FInputRead) || !liftAboveStandard(FOutputWrite) || !liftAboveStandard(FErrorWrite)) {
    FExitCode = errno;
    closePipes();
    LOG_ERROR << "Could not create pipes";
    return false;
  }

  // A failure of the child before its program runs is seen only as the
  // status it ended with, as if it had run: the error number of a working
  // folder it could not enter, 1 for a program that did not start.
  auto endedAtOnce = [this](int status) {
    FExitCode = status;
    closePipes();
    LOG_DEBUG << "Child process ended before its program started: " << status;
    return true;
  };
  int workDir = -1;
  if (!FWorkDir.empty()) {
    workDir = ::open(FWorkDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (workDir < 0) return endedAtOnce(errno);
  }

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(FExecutable.c_str()));
  for (auto& a : FArgs) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::vector<std::string> environment = childEnvironment();
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  // posix_spawn, not fork: a fork marks every page of this process
  // copy-on-write, and the threads then fault on each page they write, which
  // cost the program's thread a third of its time while thumbnails of camera
  // raws and movies were made during a scan.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, FInputRead, 0);
  posix_spawn_file_actions_adddup2(&actions, FOutputWrite, 1);
  posix_spawn_file_actions_adddup2(&actions, FErrorWrite, 2);
  // Nothing else of ours (an open device, a lock file) may reach the program,
  // only the one descriptor handed on on purpose. Lifted above 3 first: a
  // dup2 onto itself would leave its close-on-exec flag set.
  int inherited = -1;
  if (FInherited >= 0) {
    inherited = ::fcntl(FInherited, F_DUPFD_CLOEXEC, 4);
    if (inherited < 0) {
      FExitCode = errno;
      posix_spawn_file_actions_destroy(&actions);
      if (workDir >= 0) ::close(workDir);
      closePipes();
      return false;
    }
    posix_spawn_file_actions_adddup2(&actions, inherited, 3);
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, inherited >= 0 ? 4 : 3);
  if (workDir >= 0) posix_spawn_file_actions_addfchdir_np(&actions, workDir);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t child = 0;
  const int err = ::posix_spawn(&child, FExecutable.c_str(), &actions, &attributes, argv.data(),
                                environment.empty() ? environ : envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (workDir >= 0) ::close(workDir);
  if (inherited >= 0) ::close(inherited);
  if (err != 0 && isForkError(err)) {
    FExitCode = err;
    LOG_ERROR << "Could not fork: " << err;
    closePipes();
    return false;
  }
  if (err != 0) return endedAtOnce(1);

  FProcessID = child;
  FOutputEnded = false;
  FErrorEnded = false;
  // A child's end wakes a wait at once where the kernel has process
  // descriptors (Linux 5.3); elsewhere waits fall back to their pause.
  FProcessFd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  closeFd(FInputRead);
  closeFd(FOutputWrite);
  closeFd(FErrorWrite);
  LOG_DEBUG << "Child process " << FProcessID << " spawned";
  return true;
}

void ProcessImpl::readAvailable(int fd, ByteBufferList& buffer) {
  int waiting = 0;
  if (fd < 0 || ::ioctl(fd, FIONREAD, &waiting) != 0 || waiting <= 0) return;
  const std::uint64_t before = buffer.size();
  auto* room = buffer.appendPointer(static_cast<std::uint64_t>(waiting));
  ssize_t got;
  do {
    got = ::read(fd, room, static_cast<std::size_t>(waiting));
  } while (got < 0 && errno == EINTR);
  buffer.truncate(before + (got > 0 ? static_cast<std::uint64_t>(got) : 0));
}

void ProcessImpl::pumpOutput() {
  if (FProcessID == 0) return;
  readAvailable(FOutputRead, FOutput);
  readAvailable(FErrorRead, FErrors);
  if (waitFor(0, false)) {
    drainAfterExit();
    closePipes();
  }
}

void ProcessImpl::drainAfterExit() {
  // What the child wrote before it ended is in the pipes already; only a
  // process it left behind can still hold a write end. Collected until both
  // pipes are at their end, for at most the grace: a child that was their
  // only writer costs no pause.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(exitDrainMs);
  bool ended[2] = {FOutputRead < 0, FErrorRead < 0};
  for (;;) {
    readAvailable(FOutputRead, FOutput);
    readAvailable(FErrorRead, FErrors);
    pollfd open[2];
    int watched[2];
    nfds_t count = 0;
    for (int i = 0; i < 2; ++i) {
      if (ended[i]) continue;
      open[count] = pollfd{i == 0 ? FOutputRead : FErrorRead, POLLIN, 0};
      watched[count++] = i;
    }
    if (count == 0) return;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    const int rc = ::poll(open, count, static_cast<int>(left.count()));
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) return;
    for (nfds_t k = 0; k < count; ++k) {
      // A hang-up without data waiting: every writer has closed its end.
      if ((open[k].revents & POLLIN) == 0 && (open[k].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        ended[watched[k]] = true;
    }
  }
}

bool ProcessImpl::isRunning() {
  pumpOutput();
  return FProcessID != 0;
}

bool ProcessImpl::waitFor(std::uint32_t timeoutMs) { return waitFor(timeoutMs, true); }

bool ProcessImpl::waitFor(std::uint32_t timeoutMs, bool drainAndClose) {
  if (FProcessID == 0) return true;
  // A monotonic clock: a change of the wall clock neither ends the wait early
  // nor stretches it.
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  for (;;) {
    // Collecting while waiting keeps a child that fills its pipe from blocking
    // for ever, and keeps its last output readable after the reap.
    readAvailable(FOutputRead, FOutput);
    readAvailable(FErrorRead, FErrors);
    const pid_t r = ::waitpid(FProcessID, &status, WNOHANG);
    if (r == FProcessID) break;
    if (r < 0) {
      const int err = errno;
      LOG_DEBUG << "waitpid: " << err << " for process " << FProcessID;
      // Reaped by someone else (SIGCHLD ignored): waiting longer cannot help.
      if (err == ECHILD) {
        status = -1;
        break;
      }
    }
    // The time-out is tested before the pause, so the pump's check (time-out
    // 0) never sleeps: it runs once per read, and a 10 ms pause there held a
    // reader of a fast child to one pipe-full (64 KiB) per 10 ms.
    const auto waited = std::chrono::steady_clock::now() - start;
    if (waited >= std::chrono::milliseconds(timeoutMs)) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(std::chrono::milliseconds(timeoutMs) - waited);
    waitForActivity(static_cast<std::uint32_t>(std::min<std::int64_t>(10, left.count())));
  }

  LOG_DEBUG << "Process " << FProcessID << " exited";
  if (status == -1) {
    FExitCode = -1;
  } else {
    const int signalNumber = status & 0x7f;
    FExitCode = signalNumber != 0 ? signalNumber : (status >> 8) & 0xff;
  }
  FProcessID = 0;
  closeFd(FProcessFd);
  if (drainAndClose) {
    readAvailable(FOutputRead, FOutput);
    readAvailable(FErrorRead, FErrors);
    closePipes();
  }
  return true;
}

void ProcessImpl::waitForActivity(std::uint32_t timeoutMs) {
  if (FProcessID == 0 || timeoutMs == 0) return;
  pollfd watched[3];
  nfds_t count = 0;
  if (FProcessFd >= 0) watched[count++] = pollfd{FProcessFd, POLLIN, 0};
  if (FOutputRead >= 0 && !FOutputEnded) watched[count++] = pollfd{FOutputRead, POLLIN, 0};
  if (FErrorRead >= 0 && !FErrorEnded) watched[count++] = pollfd{FErrorRead, POLLIN, 0};
  if (count == 0) {
    pauseMs(timeoutMs);
    return;
  }
  if (::poll(watched, count, static_cast<int>(timeoutMs)) <= 0) return;
  for (nfds_t k = 0; k < count; ++k) {
    // A hang-up with nothing left to read stays signalled: that pipe is done,
    // and watching it again would make every wait return at once.
    if ((watched[k].revents & POLLIN) != 0 || (watched[k].revents & (POLLHUP | POLLERR | POLLNVAL)) == 0) continue;
    if (watched[k].fd == FOutputRead) FOutputEnded = true;
    if (watched[k].fd == FErrorRead) FErrorEnded = true;
  }
}

void ProcessImpl::waitForExit() {
  if (isRunning()) (void)waitFor(2147483647u);  // false only after some 24 days
}

std::uint32_t ProcessImpl::readOutput(void* destination, std::uint32_t count) {
  pumpOutput();
  const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, FOutput.size()));
  if (n == 0) return 0;
  std::memcpy(destination, FOutput.data(0, n), n);
  FOutput.skip(n);
  return n;
}

bool ProcessImpl::readLine(ByteBufferList& buffer, std::string& line) {
  const std::uint64_t size = buffer.size();
  if (size == 0) return false;
  const auto* bytes = reinterpret_cast<const char*>(buffer.data(0, size));
  for (std::uint64_t i = 0; i < size; ++i) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') continue;
    std::uint64_t endLength = 1;
    if (c == '\r' && i + 1 < size && bytes[i + 1] == '\n') endLength = 2;
    line.assign(bytes, static_cast<std::size_t>(i));
    buffer.skip(i + endLength);
    return true;
  }
  return false;
}

bool ProcessImpl::readOutputLine(std::string& line) {
  pumpOutput();
  return readLine(FOutput, line);
}

bool ProcessImpl::readErrorLine(std::string& line) {
  pumpOutput();
  return readLine(FErrors, line);
}

bool ProcessImpl::writeInput(const std::string& text) {
  if (FInputWrite < 0) return false;
  BlockedPipeSignal blocked;
  ssize_t written;
  do {
    written = ::write(FInputWrite, text.data(), text.size());
  } while (written < 0 && errno == EINTR);
  if (written < 0 && errno == EPIPE) blocked.takeBackRaised();
  return written >= 0;
}

bool ProcessImpl::writeInputWithin(const void* data, std::size_t size, std::uint32_t timeoutMs) {
  if (FInputWrite < 0) return false;
  const int flags = ::fcntl(FInputWrite, F_GETFL);
  if (flags < 0 || ::fcntl(FInputWrite, F_SETFL, flags | O_NONBLOCK) != 0) return false;
  BlockedPipeSignal blocked;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  bool ok = true;
  bool broken = false;
  while (size > 0) {
    const ssize_t written = ::write(FInputWrite, bytes, size);
    if (written > 0) {
      bytes += written;
      size -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) {
      broken = errno == EPIPE;
      ok = false;
      break;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ok = false;
      break;
    }
    pollfd room{FInputWrite, POLLOUT, 0};
    (void)::poll(&room, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 100)));
  }
  if (broken) blocked.takeBackRaised();
  (void)::fcntl(FInputWrite, F_SETFL, flags);
  return ok;
}

void ProcessImpl::kill(int signalNumber) {
  if (isRunning()) ::kill(FProcessID, signalNumber);
}

void ProcessImpl::closePipes() {
  closeFd(FInputRead);
  closeFd(FInputWrite);
  closeFd(FOutputRead);
  closeFd(FOutputWrite);
  closeFd(FErrorRead);
  closeFd(FErrorWrite);
}

void ProcessImpl::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FExecutable", FExecutable);
  Log::logField(logger, "FWorkDir", FWorkDir);
  Log::logField(logger, "FArgs", FArgs);
  Log::logField(logger, "FExitCode", FExitCode);
  Log::logField(logger, "FProcessID", FProcessID);
}

}  // namespace Utils

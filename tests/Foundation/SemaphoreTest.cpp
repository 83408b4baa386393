#include "Foundation/Semaphore.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace SemaphoreTestFile {

using Threads::Semaphore;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(SemaphoreTest, CountsItsInitialUnitsAndReleases) {
  Semaphore semaphore(32, 32);
  EXPECT_EQ(semaphore.size(), 32u);
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(semaphore.tryAcquire(0)) << i;
  EXPECT_FALSE(semaphore.tryAcquire(0));
  semaphore.release();
  semaphore.release();
  semaphore.acquire();
  EXPECT_TRUE(semaphore.tryAcquire(0));
  EXPECT_FALSE(semaphore.tryAcquire(0));
  EXPECT_EQ(semaphore.size(), 32u) << "the size is what was given, not the count";
}

// Many units go and come in one call each: up to 256, never more than
// there are or than asked for.
TEST(SemaphoreTest, TakesAndGivesManyUnitsAtOnce) {
  Semaphore semaphore(1000, 0);
  semaphore.release(300);
  EXPECT_EQ(semaphore.acquireUpTo(1000), 256u);
  EXPECT_EQ(semaphore.tryAcquireUpTo(10, 0), 10u);
  EXPECT_EQ(semaphore.tryAcquireUpTo(1000, 0), 34u);
  EXPECT_EQ(semaphore.tryAcquireUpTo(1000, 0), 0u);
  EXPECT_EQ(semaphore.tryAcquireUpTo(0, 0), 0u);

  std::thread giver([&] { semaphore.release(3); });
  EXPECT_EQ(semaphore.tryAcquireUpTo(1, 60000), 1u) << "a waiting take did not wake on the release";
  giver.join();
  EXPECT_EQ(semaphore.acquireUpTo(5), 2u);
  EXPECT_FALSE(semaphore.tryAcquire(0));
}

TEST(SemaphoreTest, TryAcquireWaitsItsTimeOutOrWakesOnARelease) {
  Semaphore semaphore(1, 0);
  auto start = Clock::now();
  EXPECT_FALSE(semaphore.tryAcquire(300));
  EXPECT_GE(Clock::now() - start, milliseconds(300));

  std::thread giver([&] {
    std::this_thread::sleep_for(milliseconds(30));
    semaphore.release();
  });
  start = Clock::now();
  EXPECT_TRUE(semaphore.tryAcquire(60000));
  EXPECT_LT(Clock::now() - start, milliseconds(30000)) << "woken by the release, not the time-out";
  giver.join();
}

namespace {

extern "C" void ignoreSignal(int) {}

// Installs a handler for SIGUSR1 without SA_RESTART, so blocked system calls on
// the signalled thread fail with EINTR.
class InterruptingSignal {
public:
  InterruptingSignal() {
    struct sigaction action{};
    action.sa_handler = ignoreSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, &FPrevious);
  }
  ~InterruptingSignal() { sigaction(SIGUSR1, &FPrevious, nullptr); }

  // Keeps signalling the thread until told to stop.
  static void pester(pthread_t thread, const std::atomic<bool>& stop) {
    while (!stop) {
      pthread_kill(thread, SIGUSR1);
      std::this_thread::sleep_for(milliseconds(10));
    }
  }

private:
  struct sigaction FPrevious;
};

}  // namespace

TEST(SemaphoreTest, SignalsDoNotCutWaitsShort) {
  InterruptingSignal signal;
  Semaphore semaphore(1, 0);

  // A timed wait interrupted by signals still lasts its whole time-out.
  std::atomic<bool> stop{false};
  bool taken = true;
  Clock::duration waited{};
  std::thread waiter([&] {
    const auto start = Clock::now();
    taken = semaphore.tryAcquire(400);
    waited = Clock::now() - start;
  });
  std::thread pesterer(InterruptingSignal::pester, waiter.native_handle(), std::cref(stop));
  waiter.join();
  stop = true;
  pesterer.join();
  EXPECT_FALSE(taken);
  EXPECT_GE(waited, milliseconds(400));

  // An untimed wait interrupted by signals returns only with a real unit.
  std::atomic<bool> released{false}, returnedEarly{false};
  stop = false;
  std::thread taker([&] {
    semaphore.acquire();
    returnedEarly = !released;
  });
  std::thread pesterer2(InterruptingSignal::pester, taker.native_handle(), std::cref(stop));
  std::this_thread::sleep_for(milliseconds(200));
  released = true;
  semaphore.release();
  taker.join();
  stop = true;
  pesterer2.join();
  EXPECT_FALSE(returnedEarly);
  EXPECT_FALSE(semaphore.tryAcquire(0)) << "the one unit was taken once";
}

namespace {

std::set<int> openDescriptors() {
  std::set<int> fds;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return fds;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::stoi(entry->d_name);
    if (fd != dirfd(dir)) fds.insert(fd);
  }
  closedir(dir);
  return fds;
}

}  // namespace

TEST(SemaphoreTest, PipeIsNotInheritedByChildProcesses) {
  const std::set<int> before = openDescriptors();
  Semaphore semaphore(1, 1);
  int checked = 0;
  for (int fd : openDescriptors()) {
    if (before.count(fd)) continue;
    const int flags = fcntl(fd, F_GETFD);
    EXPECT_TRUE(flags & FD_CLOEXEC) << "descriptor " << fd;
    ++checked;
  }
  EXPECT_EQ(checked, 2);
}

TEST(SemaphoreTest, WorksOnDescriptorsAboveTheSelectLimit) {
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &previous), 0);
  const rlim_t wanted = FD_SETSIZE + 64;
  if (previous.rlim_max != RLIM_INFINITY && previous.rlim_max < wanted)
    GTEST_SKIP() << "descriptor limit too low to test";
  rlimit raised = previous;
  if (raised.rlim_cur < wanted) raised.rlim_cur = wanted;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);

  // Fill the low descriptor numbers so the semaphore's pipe lands above them.
  std::vector<int> fillers;
  for (;;) {
    const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) break;
    fillers.push_back(fd);
    if (fd >= FD_SETSIZE + 8) break;
  }
  ASSERT_GE(fillers.back(), FD_SETSIZE);
  {
    Semaphore semaphore(1, 1);
    EXPECT_TRUE(semaphore.tryAcquire(0));
    EXPECT_FALSE(semaphore.tryAcquire(20));
    semaphore.release();
    EXPECT_TRUE(semaphore.tryAcquire(1000));
  }
  for (int fd : fillers) close(fd);
  setrlimit(RLIMIT_NOFILE, &previous);
}

}  // namespace SemaphoreTestFile

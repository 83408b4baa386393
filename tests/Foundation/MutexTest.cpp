#include "Foundation/Mutex.h"
#include "Foundation/MutexLock.h"
#include "TestKit/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace MutexTestFile {

using Threads::Mutex;
using Threads::MutexLock;

namespace {

bool tryLockFromOtherThread(Mutex& mutex, int milliseconds) {
  bool taken = false;
  std::thread other([&] {
    taken = mutex.tryLock(milliseconds);
    if (taken) mutex.unlock();
  });
  other.join();
  return taken;
}

}  // namespace

TEST(MutexTest, IsRecursiveAndNeedsOneUnlockPerLock) {
  Mutex mutex;
  ASSERT_EQ(mutex.lock(), 0);
  {
    MutexLock again(mutex);  // the holder may take it again without blocking
    EXPECT_FALSE(tryLockFromOtherThread(mutex, 0));
  }
  EXPECT_FALSE(tryLockFromOtherThread(mutex, 0)) << "one unlock of two must keep it held";
  mutex.unlock();
  EXPECT_TRUE(tryLockFromOtherThread(mutex, 0));
}

TEST(MutexTest, TryLockGivesUpAfterItsTimeOutOrTakesTheReleasedMutex) {
  Mutex mutex;
  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    MutexLock lock(mutex);
    held = true;
    EXPECT_TRUE(TestKit::waitUntil([&] { return release.load(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // a holder still busy: the taker must wait
  });
  EXPECT_TRUE(TestKit::waitUntil([&] { return held.load(); })) << "the holder does not start";

  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(mutex.tryLock(100));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));

  release = true;  // the holder lets go about 30 ms from now
  EXPECT_TRUE(mutex.tryLock(60000));
  mutex.unlock();
  holder.join();
}

}  // namespace MutexTestFile

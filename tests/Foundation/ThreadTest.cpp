#include "Foundation/Thread.h"
#include "Foundation/ThreadEventHandler.h"
#include "TestKit/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace ThreadTestFile {

using Threads::Thread;

namespace {

// Runs until asked to terminate (or until allowed to return), counting runs.
class WorkerThread : public Thread {
public:
  explicit WorkerThread(Threads::ThreadEventHandler* handler = nullptr) : Thread(handler) {}
  ~WorkerThread() override {
    terminate();
    join();
  }

  int execute() override {
    sawTerminateAtStart = terminated();
    ++runs;
    if (!TestKit::waitUntil([this] { return terminated() || mayReturn; })) neverReleased = true;
    return 40 + runs;
  }

  std::atomic<bool> mayReturn{false};
  // Set when the body gave up waiting for a terminate or leave to return.
  std::atomic<bool> neverReleased{false};
  std::atomic<bool> sawTerminateAtStart{false};
  std::atomic<int> runs{0};
};

void waitUntilNotRunning(Thread& thread) {
  ASSERT_TRUE(TestKit::waitUntil([&] { return !thread.isRunning(); })) << "the thread does not end";
}

}  // namespace

TEST(ThreadTest, RunsTheBodyAndCanRunItAgain) {
  WorkerThread thread;
  EXPECT_TRUE(thread.getName().empty());
  EXPECT_FALSE(thread.isRunning());

  thread.terminate();  // a request made before start is cleared by start
  thread.mayReturn = false;
  ASSERT_TRUE(thread.start());
  EXPECT_TRUE(thread.isRunning());
  EXPECT_FALSE(thread.start()) << "a running body is not started twice";
  thread.mayReturn = true;
  waitUntilNotRunning(thread);
  EXPECT_FALSE(thread.sawTerminateAtStart);
  EXPECT_EQ(thread.runs, 1);
  EXPECT_EQ(thread.result(), 41);

  thread.mayReturn = false;
  ASSERT_TRUE(thread.start());  // after the body returned the thread may run again
  thread.terminate();
  thread.join();
  thread.join();  // a second join returns at once
  EXPECT_TRUE(thread.terminated());
  EXPECT_FALSE(thread.isRunning());
  EXPECT_EQ(thread.runs, 2);
  EXPECT_EQ(thread.result(), 42);
  EXPECT_FALSE(thread.neverReleased);
}

namespace {

std::atomic<int> bodiesBegun{0};
std::atomic<int> cleanExits{0};

// Has no fields of its own, so its body may outlive its own destructor and
// still be asked to stop by the base's.
class ForgottenThread : public Thread {
public:
  int execute() override {
    ++bodiesBegun;
    // Counted only when asked to stop, not when the wait gave up.
    if (TestKit::waitUntil([this] { return terminated(); })) ++cleanExits;
    return 0;
  }
};

class ThrowingThread : public Thread {
public:
  int execute() override { throw std::runtime_error("disk gone"); }
};

class RecordingHandler : public Threads::ThreadEventHandler {
public:
  void threadStarted(Thread& thread) override { events.push_back({&thread, "started"}); }
  void threadFinished(Thread& thread) override { events.push_back({&thread, "finished"}); }
  std::vector<std::pair<Thread*, std::string>> events;
};

}  // namespace

TEST(ThreadTest, DestroyingARunningThreadStopsItCooperatively) {
  // The owner forgot terminate and join; the process must survive.
  bodiesBegun = cleanExits = 0;
  auto* running = new ForgottenThread;
  ASSERT_TRUE(running->start());
  EXPECT_TRUE(TestKit::waitUntil([] { return bodiesBegun > 0; })) << "the body does not begin";
  delete running;
  EXPECT_EQ(cleanExits, 1) << "the body returned on its own before the object went away";
}

TEST(ThreadTest, AnExceptionEndsTheBodyWithoutEndingTheProcess) {
  RecordingHandler handler;
  ThrowingThread thread;
  ASSERT_TRUE(thread.start());
  thread.join();
  EXPECT_EQ(thread.result(), -1);
  EXPECT_FALSE(thread.isRunning());

  WorkerThread worker(&handler);
  worker.mayReturn = true;
  ASSERT_TRUE(worker.start());
  worker.join();
  const std::vector<std::pair<Thread*, std::string>> expected{{&worker, "started"}, {&worker, "finished"}};
  EXPECT_EQ(handler.events, expected);
}

}  // namespace ThreadTestFile

#include "Foundation/ThreadQueue.h"

#include <gtest/gtest.h>

#include "TestKit/Wait.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace ThreadQueueTestFile {

using Threads::ThreadQueue;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(ThreadQueueTest, FullQueueMakesTheProducerWaitAndKeepsOrderAcrossWraps) {
  int items[40] = {};
  ThreadQueue<int*> queue(2);
  queue.push(&items[0]);
  queue.push(&items[1]);

  std::atomic<bool> thirdStored{false};
  std::thread producer([&] {
    queue.push(&items[2]);
    thirdStored = true;
  });
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_FALSE(thirdStored) << "a third push into a queue of two must wait";
  EXPECT_EQ(queue.pop(), &items[0]);
  producer.join();
  EXPECT_TRUE(thirdStored);
  EXPECT_EQ(queue.size(), 2u);

  // Keep one or two queued while the indexes wrap many times.
  int next = 3, expected = 1;
  while (next < 40) {
    const auto [taken, item] = queue.pop(0);
    ASSERT_TRUE(taken);
    EXPECT_EQ(item, &items[expected++]);
    queue.push(&items[next++]);
  }
  EXPECT_EQ(queue.pop(), &items[expected++]);
  EXPECT_EQ(queue.pop(), &items[expected++]);
  EXPECT_EQ(expected, 40);
  EXPECT_EQ(queue.pop(0), std::make_pair(false, static_cast<int*>(nullptr)));
  EXPECT_EQ(queue.size(), 0u);
}

// A pop takes every element waiting and frees their places at once; the
// others come out of the next pops in order, before anything pushed later.
TEST(ThreadQueueTest, APopFreesEveryPlaceOfWhatWaitedAndKeepsTheOrder) {
  ThreadQueue<int> queue(4);
  for (int i = 1; i <= 4; ++i) queue.push(i);
  EXPECT_EQ(queue.pop(), 1);
  EXPECT_EQ(queue.size(), 3u);
  std::atomic<bool> pushed{false};
  std::thread producer([&] {
    for (int i = 5; i <= 8; ++i) queue.push(i);
    pushed = true;
  });
  EXPECT_TRUE(TestKit::waitUntil([&] { return pushed.load(); })) << "the places the pop freed were not free";
  producer.join();
  EXPECT_EQ(queue.size(), 7u);
  std::vector<int> rest;
  for (auto [taken, value] = queue.pop(0); taken; std::tie(taken, value) = queue.pop(0)) rest.push_back(value);
  EXPECT_EQ(rest, (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(queue.size(), 0u);
}

// System calls of this process that read or wrote (the semaphores' pipes).
std::pair<long, long> readsAndWrites() {
  std::ifstream io("/proc/self/io");
  long reads = -1, writes = -1;
  for (std::string key; io >> key;) {
    long value = 0;
    io >> value;
    if (key == "syscr:") reads = value;
    if (key == "syscw:") writes = value;
  }
  return {reads, writes};
}

// While nobody waits on either side, an element goes through without a
// system call: the semaphores only wake threads that wait.
TEST(ThreadQueueTest, NobodyWaitingNoSystemCall) {
  ThreadQueue<int> queue(4);
  queue.push(0);  // the first push takes the free places it starts with
  (void)queue.pop(0);
  // Reading the counts reads too: as many reads between two looks as the
  // looking itself makes.
  const auto first = readsAndWrites();
  ASSERT_GE(first.first, 0) << "no /proc/self/io";
  const auto before = readsAndWrites();
  for (int i = 0; i < 1000; ++i) {
    queue.push(i);
    queue.push(i + 1);
    EXPECT_EQ(queue.pop(0), std::make_pair(true, i));
    EXPECT_EQ(queue.pop(), i + 1);
  }
  const auto after = readsAndWrites();
  EXPECT_EQ(after.first - before.first, before.first - first.first);
  EXPECT_EQ(after.second, before.second);
}

TEST(ThreadQueueTest, TimedPopGivesUpOrTakesWhatArrives) {
  ThreadQueue<int*> queue(4);
  int item = 0;
  auto start = Clock::now();
  EXPECT_EQ(queue.pop(150), std::make_pair(false, static_cast<int*>(nullptr)));
  EXPECT_GE(Clock::now() - start, milliseconds(150));

  std::thread producer([&] {
    std::this_thread::sleep_for(milliseconds(30));
    queue.push(&item);
  });
  start = Clock::now();
  EXPECT_EQ(queue.pop(60000), std::make_pair(true, &item));
  EXPECT_LT(Clock::now() - start, milliseconds(30000)) << "taken when pushed, not at the time-out";
  producer.join();
}

// A consumer on a timer is told once when its queue fills, and again only
// after it has come (rearmed); taking elements alone asks nothing.
TEST(ThreadQueueTest, FillingNoticeComesOnceAtTheThresholdUntilRearmed) {
  ThreadQueue<int> queue(8);
  int notices = 0;
  queue.setFillingNotice(3, [&] { ++notices; });
  queue.push(1);
  queue.push(2);
  EXPECT_EQ(notices, 0) << "noticed below the threshold";
  queue.push(3);
  EXPECT_EQ(notices, 1);
  queue.push(4);
  (void)queue.pop(0);
  queue.push(5);
  EXPECT_EQ(notices, 1) << "noticed again before the consumer came";

  queue.rearmFillingNotice();
  for (int i = 0; i < 3; ++i) (void)queue.pop(0);
  queue.push(6);  // two wait
  EXPECT_EQ(notices, 1);
  queue.push(7);
  EXPECT_EQ(notices, 2) << "a rearmed notice did not come at the threshold";
  std::vector<int> rest;
  for (auto [taken, value] = queue.pop(0); taken; std::tie(taken, value) = queue.pop(0)) rest.push_back(value);
  EXPECT_EQ(rest, (std::vector<int>{5, 6, 7}));
}

TEST(ThreadQueueTest, ManyProducersAndConsumersLoseAndDoubleNothing) {
  constexpr int producers = 4, consumers = 4, perProducer = 3000;
  // Item p * perProducer + i is the i-th item of producer p.
  std::vector<int> items(producers * perProducer);
  for (std::size_t n = 0; n < items.size(); ++n) items[n] = static_cast<int>(n);
  ThreadQueue<int*> queue(8);  // small, so both sides wait often

  std::vector<std::vector<int>> received(consumers);
  std::vector<std::thread> threads;
  for (int c = 0; c < consumers; ++c) {
    threads.emplace_back([&, c] {
      for (;;) {
        int* item;
        if (c % 2 == 0) {
          item = queue.pop();
        } else {  // the polling form, as a timer-driven consumer uses it
          auto [taken, polled] = queue.pop(c == 1 ? 0 : 5);
          if (!taken) continue;
          item = polled;
        }
        if (!item) return;  // one null per consumer ends the run
        received[c].push_back(*item);
      }
    });
  }
  std::vector<std::thread> producing;
  for (int p = 0; p < producers; ++p)
    producing.emplace_back([&, p] {
      for (int i = 0; i < perProducer; ++i) queue.push(&items[p * perProducer + i]);
    });
  for (auto& t : producing) t.join();
  for (int c = 0; c < consumers; ++c) queue.push(nullptr);
  for (auto& t : threads) t.join();

  std::vector<int> seen(items.size(), 0);
  for (const auto& got : received) {
    std::vector<int> lastOf(producers, -1);
    for (int value : got) {
      ++seen[value];
      // What one consumer takes from one producer comes in the order pushed.
      const int p = value / perProducer;
      EXPECT_GT(value, lastOf[p]);
      lastOf[p] = value;
    }
  }
  for (std::size_t n = 0; n < seen.size(); ++n) ASSERT_EQ(seen[n], 1) << "item " << n;
}

}  // namespace ThreadQueueTestFile

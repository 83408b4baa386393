#include "Foundation/HandOffQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "TestKit/Wait.h"

namespace HandOffQueueTestFile {

using Threads::HandOffQueue;

TEST(HandOffQueueTest, AFullQueueHoldsItsProducerAndKeepsTheOrder) {
  HandOffQueue<int> queue(2);
  queue.push(1);
  queue.push(2);
  std::atomic<bool> thirdIn{false};
  std::thread producer([&] {
    queue.push(3);
    thirdIn = true;
  });
  // The third waits for room: the queue holds two, and one pop lets it in.
  EXPECT_EQ(queue.size(), 2u);
  EXPECT_FALSE(thirdIn);
  EXPECT_EQ(queue.pop(), 1);
  ASSERT_TRUE(TestKit::waitUntil([&] { return thirdIn.load(); })) << "the producer was not let in";
  producer.join();
  EXPECT_EQ(queue.pop(), 2);
  EXPECT_EQ(queue.pop(), 3);
  EXPECT_EQ(queue.size(), 0u);
  EXPECT_EQ(HandOffQueue<int>(0).capacity(), 1u);
}

// Producers and consumers of a small queue: every element arrives once, and
// each producer's elements in the order it pushed them. A consumer that
// finds the queue empty waits for the next push.
TEST(HandOffQueueTest, EveryElementArrivesOnceInEachProducersOrder) {
  constexpr int producers = 3, consumers = 2, perProducer = 5000;
  HandOffQueue<int> queue(4);
  std::vector<std::vector<int>> taken(consumers);
  std::vector<std::thread> threads;
  for (int c = 0; c < consumers; ++c) {
    threads.emplace_back([&, c] {
      for (;;) {
        const int element = queue.pop();
        if (element < 0) return;
        taken[static_cast<std::size_t>(c)].push_back(element);
      }
    });
  }
  std::vector<std::thread> pushers;
  for (int p = 0; p < producers; ++p) {
    pushers.emplace_back([&, p] {
      for (int i = 0; i < perProducer; ++i) queue.push(p * perProducer + i);
    });
  }
  for (std::thread& pusher : pushers) pusher.join();
  for (int c = 0; c < consumers; ++c) queue.push(-1);
  for (std::thread& thread : threads) thread.join();

  std::vector<int> seen(producers * perProducer, 0);
  for (const std::vector<int>& list : taken) {
    std::vector<int> last(producers, -1);
    for (const int element : list) {
      ++seen[static_cast<std::size_t>(element)];
      const int producer = element / perProducer;
      EXPECT_GT(element, last[static_cast<std::size_t>(producer)]) << "out of order";
      last[static_cast<std::size_t>(producer)] = element;
    }
  }
  for (std::size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], 1) << i;
}

// A consumer that may come late looks on its own, at its latency, and is
// woken by a push only once the queue is half full.
TEST(HandOffQueueTest, ALateConsumerLooksOnItsOwnOrIsWokenWhenHalfFull) {
  {
    HandOffQueue<int> queue(4);
    std::atomic<int> taken{0};
    // Longer than the test's wait: only the wake-up can bring the elements
    // in time (and the consumer still ends when it fails to come).
    static_assert(std::chrono::seconds(90) > TestKit::kWaitDeadline);
    std::thread consumer([&] {
      for (int i = 0; i < 2; ++i) taken += queue.popWithin(std::chrono::seconds(90));
    });
    queue.push(1);
    queue.push(2);  // half full
    EXPECT_TRUE(TestKit::waitUntil([&] { return taken.load() >= 1; })) << "a half-full queue woke nobody";
    consumer.join();
    EXPECT_EQ(taken.load(), 3);
  }
  {
    HandOffQueue<int> queue(64);
    std::atomic<int> taken{0};
    std::thread consumer([&] { taken = queue.popWithin(std::chrono::milliseconds(5)); });
    queue.push(7);  // far from half full: no wake-up
    ASSERT_TRUE(TestKit::waitUntil([&] { return taken.load() == 7; })) << "the consumer does not look";
    consumer.join();
  }
}

}  // namespace HandOffQueueTestFile

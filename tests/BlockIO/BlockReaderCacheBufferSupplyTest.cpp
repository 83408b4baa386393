#include "BlockIO/BlockReaderCacheBufferSupply.h"
#include "TestKit/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

using DeviceUtils::BlockReaderCacheBufferSupply;

namespace {

// A room answer that allows `allowance` ready buffers and remembers what it
// was asked.
struct Allowance {
  std::size_t FAllowance;
  std::atomic<int> FCalls{0};
  std::atomic<std::size_t> FMostAsked{0};
  std::atomic<bool> FRefused{false};
  bool operator()(std::size_t ready) {
    ++FCalls;
    std::size_t most = FMostAsked.load();
    while (ready > most && !FMostAsked.compare_exchange_weak(most, ready)) {
    }
    if (ready >= FAllowance) FRefused = true;
    return ready < FAllowance;
  }
};

}  // namespace

TEST(BlockReaderCacheBufferSupplyTest, KeepsTheSmallerOfDepthAndRoomReady) {
  struct Case {
    std::size_t depth;
    std::size_t allowance;
    std::size_t expected;
  };
  for (const Case& c : {Case{4, 10, 4}, Case{8, 3, 3}, Case{3, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "depth " << c.depth << ", room for " << c.allowance);
    Allowance room{c.allowance};
    BlockReaderCacheBufferSupply supply(4096, c.depth, [&room](std::size_t ready) { return room(ready); });
    EXPECT_EQ(supply.take(), nullptr);  // nothing is made before the first request
    if (c.expected == c.depth) {
      ASSERT_TRUE(TestKit::waitUntil([&] { return supply.ready() == c.depth; }));
    } else {
      ASSERT_TRUE(TestKit::waitUntil([&] { return room.FRefused.load(); }));
    }
    EXPECT_EQ(supply.ready(), c.expected);
    EXPECT_LE(room.FMostAsked.load(), c.expected);
  }
}

TEST(BlockReaderCacheBufferSupplyTest, NothingIsPreparedForACacheNeverRead) {
  Allowance room{100};
  {
    BlockReaderCacheBufferSupply supply(1 << 20, 8, [&room](std::size_t ready) { return room(ready); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(supply.ready(), 0u);
  }
  EXPECT_EQ(room.FCalls.load(), 0);
}

TEST(BlockReaderCacheBufferSupplyTest, TakenBuffersAreWholeAndReplaced) {
  // Not a whole number of pages: the last partial page is the one a page
  // walk would miss.
  constexpr std::uint32_t kSize = 3 * 4096 + 100;
  BlockReaderCacheBufferSupply supply(kSize, 2, [](std::size_t) { return true; });
  EXPECT_EQ(supply.take(), nullptr);
  ASSERT_TRUE(TestKit::waitUntil([&] { return supply.ready() == 2; }));
  auto first = supply.take();
  auto second = supply.take();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first.get(), second.get());
  std::memset(first.get(), 0xA5, kSize);  // the sanitizer build checks the extent
  std::memset(second.get(), 0x5A, kSize);
  EXPECT_EQ(first[kSize - 1], 0xA5);
  EXPECT_EQ(second[0], 0x5A);
  ASSERT_TRUE(TestKit::waitUntil([&] { return supply.ready() == 2; }));
  // Destroyed with two ready buffers: the leak checker of the sanitizer build
  // sees them freed.
}

TEST(BlockReaderCacheBufferSupplyTest, WakeLooksAtARoomThatGrew) {
  std::atomic<std::size_t> allowance{0};
  std::atomic<int> calls{0};
  BlockReaderCacheBufferSupply supply(4096, 4, [&](std::size_t ready) {
    ++calls;
    return ready < allowance.load();
  });
  EXPECT_EQ(supply.take(), nullptr);
  ASSERT_TRUE(TestKit::waitUntil([&] { return calls.load() > 0; }));
  EXPECT_EQ(supply.ready(), 0u);
  allowance = 2;  // a cache's memory limit raised
  supply.wake();
  ASSERT_TRUE(TestKit::waitUntil([&] { return supply.ready() == 2; }));
}

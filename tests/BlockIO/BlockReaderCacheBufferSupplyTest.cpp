#include "BlockIO/BlockReaderCacheBufferSupply.h"
#include "TestKit/Wait.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace BlockReaderCacheBufferSupplyTestFile {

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
    supply.wake();  // its cache's memory limit set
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

namespace {

constexpr std::uintptr_t kRegion = std::uintptr_t{2} << 20;

bool mapped(const void* address) {
  unsigned char state = 0;
  const auto page = reinterpret_cast<std::uintptr_t>(address) & ~std::uintptr_t{4095};
  return ::mincore(reinterpret_cast<void*>(page), 4096, &state) == 0;
}

// Whether every page of [address, address + size) is in memory; the range
// must be mapped.
bool resident(const void* address, std::size_t size) {
  std::vector<unsigned char> state(size / 4096);
  if (::mincore(const_cast<void*>(address), size, state.data()) != 0) return false;
  return std::all_of(state.begin(), state.end(), [](unsigned char s) { return (s & 1) != 0; });
}

bool noneResident(const void* address, std::size_t size) {
  std::vector<unsigned char> state(size / 4096);
  if (::mincore(const_cast<void*>(address), size, state.data()) != 0) return false;
  return std::none_of(state.begin(), state.end(), [](unsigned char s) { return (s & 1) != 0; });
}

}  // namespace

// Buffers cut from one huge-page region never overlap, and the region goes
// back to the system with the last of its buffers, not before. Sizes that
// do not divide the region are mapped on their own.
TEST(ChunkBufferTest, BuffersShareARegionUntilTheLastGoes) {
  constexpr std::uint32_t kSize = 1u << 20;
  std::vector<DeviceUtils::ChunkBuffer> buffers;
  for (int i = 0; i < 5; ++i) {
    buffers.push_back(DeviceUtils::makeChunkBuffer(kSize));
    std::memset(buffers.back().get(), 0x40 + i, kSize);
  }
  for (int i = 0; i < 5; ++i) {
    const std::uint8_t* bytes = buffers[i].get();
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(bytes) % 4096, 0u) << i;
    ASSERT_TRUE(std::all_of(bytes, bytes + kSize, [i](std::uint8_t b) { return b == 0x40 + i; })) << i;
  }
  // Two of the five were cut from a region made here, one after the other
  // (an earlier test may have left the first one's region half used).
  std::size_t first = 0;
  while (first + 1 < buffers.size() &&
         reinterpret_cast<std::uintptr_t>(buffers[first].get()) % kRegion != 0)
    ++first;
  ASSERT_LT(first + 1, buffers.size());
  const std::uint8_t* base = buffers[first].get();
  ASSERT_EQ(buffers[first + 1].get(), base + kSize);
  ASSERT_TRUE(resident(base, kSize));
  buffers[first].reset();
  EXPECT_TRUE(mapped(base));
  EXPECT_TRUE(mapped(base + kSize));
  // The freed half's memory goes back at once, though the region stays.
  EXPECT_TRUE(noneResident(base, kSize));
  EXPECT_TRUE(resident(base + kSize, kSize));
  EXPECT_EQ(buffers[first + 1][kSize - 1], 0x40 + first + 1);
  buffers[first + 1].reset();
  EXPECT_FALSE(mapped(base));
  EXPECT_FALSE(mapped(base + kSize));

  auto odd = DeviceUtils::makeChunkBuffer(3 * 4096);
  std::memset(odd.get(), 0x11, 3 * 4096);
  const std::uint8_t* oddBytes = odd.get();
  odd.reset();
  EXPECT_FALSE(mapped(oddBytes));
  auto small = DeviceUtils::makeChunkBuffer(kSize, false);
  EXPECT_EQ(small[kSize / 2], 0);  // never written: zeros
}

// The read cache's zeros: aligned for one huge page, all zero, whatever the
// size, and unmapped with the buffer.
TEST(ChunkBufferTest, ZeroBuffersAreAlignedZerosAndGoWithTheBuffer) {
  for (const std::uint32_t size : {4096u, 1u << 20, 2u << 20, (3u << 20) + 512}) {
    SCOPED_TRACE(size);
    auto zeros = DeviceUtils::makeZeroChunkBuffer(size);
    const std::uint8_t* bytes = zeros.get();
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(bytes) % kRegion, 0u);
    EXPECT_TRUE(std::all_of(bytes, bytes + size, [](std::uint8_t b) { return b == 0; }));
    zeros.reset();
    EXPECT_FALSE(mapped(bytes));
  }
}

}  // namespace BlockReaderCacheBufferSupplyTestFile

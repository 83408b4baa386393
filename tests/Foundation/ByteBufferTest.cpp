#include "Foundation/ByteBuffer.h"
#include "Foundation/ByteBufferList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace ByteBufferTestFile {

using Utils::ByteBuffer;
using Utils::ByteBufferList;

namespace {

// Appends n bytes counting up from first, as a producer writing into the room would.
void fill(ByteBuffer& buffer, std::uint64_t n, std::uint8_t first = 0) {
  std::uint8_t* room = buffer.appendPointer(n);
  for (std::uint64_t i = 0; i < n; ++i) room[i] = static_cast<std::uint8_t>(first + i);
}

std::uint8_t* fill(ByteBufferList& list, std::uint64_t n, std::uint8_t first = 0) {
  std::uint8_t* room = list.appendPointer(n);
  for (std::uint64_t i = 0; i < n; ++i) room[i] = static_cast<std::uint8_t>(first + i);
  return room;
}

std::vector<std::uint64_t> blockSizes(const ByteBufferList& list) {
  std::vector<std::uint64_t> sizes;
  for (std::size_t i = 0; i < list.blockCount(); ++i) sizes.push_back(list.block(i).size());
  return sizes;
}

}  // namespace

TEST(ByteBufferTest, AppendGrowsByFactorsOfFourOrReusesFreedFront) {
  struct Row { const char* name; std::uint64_t capacity, before, skipped, more, wantCapacity; };
  const Row rows[] = {
      {"EmptyAskedSmall", 0, 0, 0, 10, 4096},
      {"EmptyAskedMore", 0, 0, 0, 5000, 16384},
      {"FitsAfterMoveToFront", 4096, 4000, 3000, 2000, 4096},
      {"GrowsWhenMoveIsNotEnough", 4096, 4000, 3000, 3500, 16384},
      {"FitsAtTheBack", 4096, 100, 0, 3996, 4096},
      {"GrowsSeveralSteps", 10, 0, 0, 1000, 2560},
  };
  for (const auto& r : rows) {
    ByteBuffer buffer(r.capacity);
    fill(buffer, r.before);
    buffer.skip(r.skipped);
    const std::uint64_t kept = r.before - r.skipped;
    fill(buffer, r.more, 200);
    EXPECT_EQ(buffer.capacity(), r.wantCapacity) << r.name;
    ASSERT_EQ(buffer.size(), kept + r.more) << r.name;
    // The content survives every move and growth, in order.
    for (std::uint64_t i = 0; i < kept; ++i)
      ASSERT_EQ(*buffer.data(i), static_cast<std::uint8_t>(r.skipped + i)) << r.name << " at " << i;
    for (std::uint64_t i = 0; i < r.more; ++i)
      ASSERT_EQ(*buffer.data(kept + i), static_cast<std::uint8_t>(200 + i)) << r.name << " at " << kept + i;
  }
}

TEST(ByteBufferTest, SkipTruncateAndCopy) {
  ByteBuffer buffer(4096);
  fill(buffer, 100);
  const std::uint8_t* start = buffer.data();
  buffer.skip(40);
  EXPECT_EQ(*buffer.data(), 40);
  buffer.skip(60);  // the whole content: both positions back to the start
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(buffer.data(), start);
  fill(buffer, 4096);  // needs no move and no growth
  EXPECT_EQ(buffer.capacity(), 4096u);

  buffer.truncate(10);
  EXPECT_EQ(buffer.size(), 10u);
  buffer.truncate(50);  // beyond the content: nothing changes
  EXPECT_EQ(buffer.size(), 10u);
  buffer.skip(1000);  // beyond the content: empties, never reads past it
  EXPECT_TRUE(buffer.empty());

  ByteBuffer ten(4096);
  fill(ten, 12);
  ten.skip(2);
  const ByteBuffer copy(ten);
  EXPECT_EQ(copy.capacity(), 10u);
  ASSERT_EQ(copy.size(), 10u);
  EXPECT_EQ(std::memcmp(copy.data(), ten.data(), 10), 0);
  const ByteBuffer none(0);
  EXPECT_EQ(ByteBuffer(none).capacity(), 4096u);

  const char text[] = "abc";
  const ByteBuffer range(text, text + 3);
  EXPECT_EQ(range.capacity(), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(range.data()), range.size()), "abc");

  ByteBuffer assigned(1);
  assigned = copy;
  EXPECT_EQ(std::memcmp(assigned.data(), ten.data(), 10), 0);
}

TEST(ByteBufferListTest, AppendPointerFillsBlocksUpToTheBlockSize) {
  ByteBufferList list(4096);
  for (int i = 0; i < 3; ++i) fill(list, 100);
  EXPECT_EQ(blockSizes(list), (std::vector<std::uint64_t>{300}));
  fill(list, 5000);  // larger than a block: a block of exactly its size
  ASSERT_EQ(list.blockCount(), 2u);
  EXPECT_EQ(list.block(1).capacity(), 5000u);
  fill(list, 10);  // the big block is full: a third block
  ASSERT_EQ(list.blockCount(), 3u);
  EXPECT_EQ(list.block(2).capacity(), 4096u);
  EXPECT_EQ(list.size(), 5310u);

  // A small first block grows to the block size rather than opening another.
  ByteBufferList grown(4096);
  const char bytes[] = "0123456789";
  grown.append(bytes, bytes + 10);
  EXPECT_EQ(grown.block(0).capacity(), 10u);
  fill(grown, 100);
  EXPECT_EQ(blockSizes(grown), (std::vector<std::uint64_t>{110}));
  EXPECT_EQ(grown.block(0).capacity(), 4096u);
}

TEST(ByteBufferListTest, DataJoinsBlocksForRangesThatCrossThem) {
  ByteBufferList list(4096);
  fill(list, 4096);
  fill(list, 100, 7);
  ASSERT_EQ(list.blockCount(), 2u);

  const std::uint8_t* p = list.data(4090, 20);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(list.blockCount(), 1u);
  EXPECT_EQ(list.block(0).size(), 4196u);
  EXPECT_EQ(list.size(), 4196u);
  EXPECT_EQ(p, list.block(0).data(4090));
  const std::uint8_t want[] = {250, 251, 252, 253, 254, 255, 7, 8, 9, 10};
  EXPECT_EQ(std::memcmp(p, want, sizeof want), 0);

  struct Row { std::uint64_t offset, length; bool present; };
  const Row rows[] = {
      {0, 0, false},       {4195, 2, false}, {4195, 1, true},
      {0, 4196, true},     {4196, 1, false}, {~0ull, 2, false},  // no wrap of offset + length
      {1, ~0ull, false},
  };
  for (const auto& r : rows)
    EXPECT_EQ(list.data(r.offset, r.length) != nullptr, r.present) << r.offset << "+" << r.length;

  EXPECT_EQ(list.at<char>(4096), 7);
  EXPECT_THROW(list.at<char>(4196), std::out_of_range);
}

TEST(ByteBufferListTest, JoiningStepsOverEmptyBlocks) {
  ByteBufferList list(4);
  const char a[] = "ab", c[] = "cd";
  list.append(a, a + 2);
  list.append(std::make_unique<ByteBuffer>(16));  // empty
  list.append(c, c + 2);
  ASSERT_EQ(list.size(), 4u);
  const std::uint8_t* p = list.data(1, 3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 3), "bcd");
  EXPECT_EQ(list.at<char>(2), 'c');
}

TEST(ByteBufferListTest, SkipAndTruncate) {
  auto make = [] {
    auto list = std::make_unique<ByteBufferList>(4096);
    fill(*list, 4096);
    fill(*list, 4096, 1);
    fill(*list, 50, 2);
    return list;
  };
  struct Row { const char* name; bool skip; std::uint64_t n; std::vector<std::uint64_t> blocks; std::uint8_t first; };
  const Row rows[] = {
      {"SkipAll", true, 8242, {}, 0},
      {"SkipMore", true, 9000, {}, 0},
      {"SkipFirstBlock", true, 4096, {4096, 50}, 1},
      {"SkipIntoSecond", true, 4100, {4092, 50}, 5},
      {"SkipNothing", true, 0, {4096, 4096, 50}, 0},
      {"TruncateAtBoundary", false, 4096, {4096, 0}, 0},  // an empty block stays at the end
      {"TruncateInside", false, 4100, {4096, 4}, 0},
      {"TruncateBeyond", false, 9000, {4096, 4096, 50}, 0},
      {"TruncateToNothing", false, 0, {0}, 0},
  };
  for (const auto& r : rows) {
    auto list = make();
    r.skip ? list->skip(r.n) : list->truncate(r.n);
    EXPECT_EQ(blockSizes(*list), r.blocks) << r.name;
    EXPECT_EQ(list->size(), std::accumulate(r.blocks.begin(), r.blocks.end(), std::uint64_t{0})) << r.name;
    if (!list->empty()) {
      EXPECT_EQ(list->at<std::uint8_t>(0), r.first) << r.name;
    }
  }
  // After truncating at a boundary, appending and reading go on normally.
  auto list = make();
  list->truncate(4096);
  fill(*list, 3, 9);
  EXPECT_EQ(list->size(), 4099u);
  EXPECT_EQ(list->at<std::uint8_t>(4097), 10);
}

}  // namespace ByteBufferTestFile

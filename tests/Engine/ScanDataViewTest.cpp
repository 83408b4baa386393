// The scan's view of the read cache and the views of its worker threads.

#include "Engine/ScanDataView.h"

#include "BlockIO/BlockReaderCacheNew.h"
#include "TestKit/FakeBlockReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace ScanDataViewTestFile {

namespace {

using TestKit::FakeBlockReader;

// A worker's view shows the scan's bytes through the same cache, and a
// cancel (the scan view failing all reads) stops the workers' reads too, in
// either direction of the family.
TEST(ScanDataViewTest, SiblingsShowTheSameBytesAndFailTogether) {
  auto reader = std::make_shared<FakeBlockReader>(512, 4096);
  auto cache = std::make_shared<DeviceUtils::BlockReaderCacheNew>(reader, 0x10000);
  auto scan = std::make_shared<VX::ScanDataView>(cache);
  const std::shared_ptr<VX::ScanDataView> worker = scan->sibling();
  const std::shared_ptr<VX::ScanDataView> second = worker->sibling();
  ASSERT_NE(worker, nullptr);
  EXPECT_EQ(worker->byteSize(), scan->byteSize());
  for (const std::uint64_t offset : {0u, 70000u, 2000000u - 16u}) {
    const std::uint8_t* mine = scan->data(offset, 16);
    const std::uint8_t* theirs = worker->data(offset, 16);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    EXPECT_TRUE(std::equal(mine, mine + 16, theirs)) << offset;
    EXPECT_EQ(theirs[0], FakeBlockReader::byteAt(offset));
  }

  scan->setFailAll(true);
  EXPECT_TRUE(worker->hasFailed());
  EXPECT_EQ(worker->data(0, 16), nullptr);
  EXPECT_EQ(second->data(0, 16), nullptr);
  second->setFailAll(false);
  EXPECT_NE(scan->data(0, 16), nullptr);

  // The worker views share the cache: it outlives the scan's view.
  scan.reset();
  cache.reset();
  EXPECT_NE(worker->data(4096, 16), nullptr);
}

}  // namespace

}  // namespace ScanDataViewTestFile

#include "VXApp/ByteRunList.h"

#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BlockIO/PointerRandomAccessStream.h"
#include "Engine/RecoveredFileInfo.h"
#include "Engine/RecoveredFileInfoImpl.h"
#include "FileInfo/FileInformation.h"
#include "Foundation/File.h"
#include "Foundation/Log.h"
#include "Recovery/ScanThreadEvent.h"
#include "TestKit/Fixtures.h"
#include "TestKit/TempDir.h"
#include "VXApp/ScanResult.h"
#include "VXApp/ScanResultItem.h"

namespace ScanResultMemoryTestFile {

namespace {

using DeviceRun = VXApp::ByteRunList::Run;

TEST(ByteRunListTest, KeepsEveryRunInOrder) {
  struct Case {
    const char* what;
    std::vector<DeviceRun> runs;
  };
  const Case cases[] = {
      {"none", {}},
      {"one, kept in place", {{1048576, 700}}},
      {"one at the device's last byte", {{~std::uint64_t{0} - 1, 1}}},
      {"three pieces", {{4096, 512}, {0, 4096}, {1 << 30, 12345}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const VXApp::ByteRunList list(c.runs);
    EXPECT_EQ(list.toVector(), c.runs);
    EXPECT_EQ(list.size(), c.runs.size());
    VXApp::ByteRunList copy(list);
    EXPECT_EQ(copy.toVector(), c.runs);
    // Assigned over a list of another length, and over itself.
    VXApp::ByteRunList other(std::vector<DeviceRun>{{1, 2}, {3, 4}});
    other = list;
    EXPECT_EQ(other.toVector(), c.runs);
    const VXApp::ByteRunList& same = other;
    other = same;
    EXPECT_EQ(other.toVector(), c.runs);
  }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

std::size_t heapInUse() { return mallinfo2().uordblks; }

// What the wizard keeps of each file of a camera card as the scan finds it:
// a named file on the device (its runs, no work file), with the information
// the type read-back took from its bytes, in a scan result with its indexes.
// The whole heap per item is weighed, so a member, index or copy that grows
// every item shows here. With a spill count of 1, every item but the first
// keeps its information in the spill file instead. `nameFormat` names the
// photos (a number from 0 to 9999 in it).
std::size_t heapPerPhoto(std::size_t spillCount, const char* nameFormat = "IMG_%04zu.JPG") {
  const std::vector<std::uint8_t> photo = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  constexpr std::size_t count = 20000;
  TestKit::TempDir dir;
  auto result = std::make_unique<VXApp::ScanResult>(1, 160, 120, 0, 640, 480, "/nonexistent/VazArad");
  result->setSpill(spillCount, [&dir]() {
    auto file = std::make_unique<Files::File>(dir.file("items"));
    return file->createExclusive() ? std::move(file) : nullptr;
  });
  // Debug lines would be kept in the log's own memory.
  const int level = Log::globalLevel;
  Log::globalLevel = Log::llWarning;
  const std::size_t before = heapInUse();
  for (std::size_t i = 0; i < count; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, nameFormat, i % 10000);
    VX::RecoveredFileInfoImpl::Named named;
    named.FileSystem = "FAT32";
    named.Name = name;
    named.Path = "DCIM/" + std::to_string(100 + i / 1000) + "CANON/";
    named.VolumeLabel = "EOS_DIGITAL";
    named.VolumeIndex = 1;
    named.State = VX::rsLive;
    named.ContentType = FileInf::ftExifJPEG;
    const std::uint64_t offset = 4194304 + i * 65536;
    VX::RecoveredFileInfo info(new VX::RecoveredFileInfoImpl(named, photo.size(), {{offset, photo.size()}}));
    const std::string key = "runs:" + std::to_string(i + 1);
    VXApp::ScanThreadEventFileRecoverableFileSystem found(info, key);
    result->handleEvent(found);
    VXApp::ScanThreadEventFileRecoveryCompleted completed(
        key, std::make_unique<Utils::PointerRandomAccessStream>(photo.data(), photo.size()));
    completed.readFileInfo();
    result->handleEvent(completed);
  }
  const std::size_t perItem = (heapInUse() - before) / count;
  Log::globalLevel = level;
  EXPECT_EQ(result->count(), count);
  EXPECT_EQ(result->spilledItems(), spillCount != 0 ? count - spillCount : 0);
  const VXApp::ScanResultItem* last = result->findItem("runs:" + std::to_string(count));
  EXPECT_NE(last, nullptr);
  if (last == nullptr) return perItem;
  EXPECT_EQ(last->recoveryState(), VXApp::irsRecovered);
  EXPECT_EQ(last->fileInfo().fileType(), FileInf::ftExifJPEG);
  EXPECT_GT(last->fileInfo().width(), 0u) << "the read-back read the photo";
  EXPECT_EQ(last->fileInfo().deviceModel(), "Canon EOS DIGITAL REBEL");
  return perItem;
}

TEST(ScanResultMemoryTest, AFoundPhotoCostsLittleResidentMemory) {
  if (sanitized) GTEST_SKIP() << "the sanitizer's allocator keeps its own books";
  const std::size_t inMemory = heapPerPhoto(0);
  const std::size_t spilled = heapPerPhoto(1);
  RecordProperty("BytesPerItem", std::to_string(inMemory));
  RecordProperty("BytesPerSpilledItem", std::to_string(spilled));
  // 335-340 bytes when written (846 in the layout before): the item 216
  // (224 on the heap; one shared record for its folder, rare fields behind
  // one pointer), its two index entries about 48, the photo's information
  // packed in one block. (373 was weighed while every stream view reserved
  // 1 MiB: one such window left standing was counted over the items.)
  EXPECT_LE(inMemory, 400u) << "heap bytes per found photo";
  // Spilled, that block is in the file: 272 bytes when written, some 65
  // fewer.
  EXPECT_LE(spilled + 48, inMemory) << "heap bytes per spilled photo";
}

TEST(ScanResultMemoryTest, ALongNameIsKeptOnce) {
  if (sanitized) GTEST_SKIP() << "the sanitizer's allocator keeps its own books";
  // A phone's names are too long to sit inside a string (over 15 bytes): the
  // item keeps its own name once, as the name shown and the target name
  // both, one heap block of 48 bytes, not two (about 50 bytes more than a
  // short name when written, some 100 with a second copy). The first scan
  // result of a process weighs less than later ones: it warms the heap.
  (void)heapPerPhoto(0);
  const std::size_t shortNames = heapPerPhoto(0);
  const std::size_t longNames = heapPerPhoto(0, "IMG_20260714_1000%04zu.jpg");
  RecordProperty("BytesPerShortNamedItem", std::to_string(shortNames));
  RecordProperty("BytesPerLongNamedItem", std::to_string(longNames));
  EXPECT_LE(longNames, shortNames + 75) << "heap bytes per photo with a long name";
}

}  // namespace

}  // namespace ScanResultMemoryTestFile

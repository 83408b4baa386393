#include "BlockIO/BlockReader.h"
#include "BlockIO/VirtualDeviceImpl.h"

#include "Foundation/ObjectLogger.h"
#include "TestKit/RunTool.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace VirtualDeviceImplTestFile {

namespace {

using Devices::OSX::VirtualDeviceImpl;
using Bytes = std::vector<std::uint8_t>;

// An image of exactly size bytes, sparse, formatted by the Debian tool.
std::string makeImage(const TestKit::TempDir& dir, const std::string& name, std::uint64_t size,
                      const std::string& fileSystem) {
  const std::string path = dir.file(name);
  EXPECT_EQ(TestKit::runTool({"truncate", "-s", std::to_string(size), path}), 0);
  if (fileSystem == "vfat") {
    EXPECT_EQ(TestKit::runTool({"mkfs.vfat", "-n", "VX5TEST", path}), 0);
  } else if (fileSystem == "exfat") {
    EXPECT_EQ(TestKit::runTool({"mkfs.exfat", "-L", "VX5TEST", path}), 0);
  }
  return path;
}

Bytes fileBytes(const std::string& path, std::uint64_t offset, std::size_t length) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  Bytes bytes(length);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

std::unique_ptr<Utils::BlockReader> readerOf(VirtualDeviceImpl& device) {
  Utils::BlockReader* reader = nullptr;
  EXPECT_EQ(device.createBlockReader(reader), ErrorCodes::resOK);
  return std::unique_ptr<Utils::BlockReader>(reader);
}

Bytes readBlocks(Utils::BlockReader& reader, std::uint64_t first, std::uint32_t count) {
  Bytes bytes(std::size_t{count} * reader.blockSize());
  EXPECT_EQ(reader.read(first, count, bytes.data()), ErrorCodes::resOK);
  return bytes;
}

TEST(VirtualDeviceImplTest, GeometryCoversTheRangeWithAPartialLastBlock) {
  TestKit::TempDir dir;
  const std::string fat = makeImage(dir, "card.img", 1000000, "vfat");
  struct Case {
    const char* FName;
    std::string FPath;
    std::uint64_t FBegin;
    std::uint64_t FEnd;
    std::uint32_t FBlockSize;
    std::uint64_t FExpectedEnd;
    std::uint64_t FExpectedBlocks;
  };
  const Case cases[] = {
      {"WholeFatImage", fat, 0, 0, 512, 1000000, 1954},
      {"WindowOfFourKiBBlocks", makeImage(dir, "big.img", 3 << 20, ""), 1048576, 2097152, 4096, 2097152, 256},
      {"OneByteShortOfABlock", makeImage(dir, "511.img", 511, ""), 0, 0, 512, 511, 1},
      {"ExactlyOneBlock", makeImage(dir, "512.img", 512, ""), 0, 0, 512, 512, 1},
      {"OneByteOverABlock", makeImage(dir, "513.img", 513, ""), 0, 0, 512, 513, 2},
      {"EmptyFile", makeImage(dir, "0.img", 0, ""), 0, 0, 512, 0, 0},
      {"RangeStartingLateUpToTheEnd", fat, 999424, 999424, 512, 1000000, 2},
      {"EndBeforeBegin", fat, 4096, 1024, 512, 1024, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FName);
    VirtualDeviceImpl device(nullptr, c.FPath.c_str(), c.FBegin, c.FEnd, c.FBlockSize);
    EXPECT_TRUE(device.ready());
    EXPECT_EQ(device.endOffset(), c.FExpectedEnd);
    EXPECT_EQ(device.blockCount(), c.FExpectedBlocks);
    const auto reader = readerOf(device);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->blockCount(), c.FExpectedBlocks);
    EXPECT_EQ(reader->blockSize(), c.FBlockSize);
    EXPECT_EQ(reader->optimalBlockCount(), 512u);
  }
}

TEST(VirtualDeviceImplTest, ReadsTheImagesOwnBytesAtTheRightOffsets) {
  TestKit::TempDir dir;
  const std::string fat = makeImage(dir, "card.img", 1000000, "vfat");
  VirtualDeviceImpl whole(nullptr, fat.c_str(), 0, 0, 512);
  auto reader = readerOf(whole);
  const Bytes boot = readBlocks(*reader, 0, 1);
  EXPECT_EQ(boot, fileBytes(fat, 0, 512));
  EXPECT_EQ(boot[510], 0x55);
  EXPECT_EQ(boot[511], 0xAA);
  // The last block holds the image's final 64 bytes, then zeros.
  const Bytes last = readBlocks(*reader, 1953, 1);
  EXPECT_EQ(Bytes(last.begin(), last.begin() + 64), fileBytes(fat, 1953 * 512, 64));
  EXPECT_EQ(Bytes(last.begin() + 64, last.end()), Bytes(448, 0));
  Bytes beyond(512);
  EXPECT_NE(reader->read(1954, 1, beyond.data()), ErrorCodes::resOK);

  // A window starts reading at its begin offset.
  VirtualDeviceImpl window(nullptr, fat.c_str(), 512, 4096, 512);
  EXPECT_EQ(readBlocks(*readerOf(window), 0, 7), fileBytes(fat, 512, 7 * 512));
}

TEST(VirtualDeviceImplTest, SparseExfatImageOverFourGiBIsAddressedIn64Bits) {
  TestKit::TempDir dir;
  const std::uint64_t size = (std::uint64_t{1} << 32) + 12345;  // odd, beyond 32-bit offsets
  const std::string image = makeImage(dir, "exfat.img", size, "exfat");
  // A marker past 4 GiB, where a 32-bit offset would wrap to the boot sector.
  const std::uint64_t markerOffset = (std::uint64_t{1} << 32) + 1024;
  {
    std::fstream out(image, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(markerOffset));
    out.write("VX5-MARK", 8);
  }
  VirtualDeviceImpl device(nullptr, image.c_str(), 0, 0, 512);
  ASSERT_TRUE(device.ready());
  EXPECT_EQ(device.endOffset(), size);
  EXPECT_EQ(device.blockCount(), size / 512 + 1);
  auto reader = readerOf(device);
  const Bytes boot = readBlocks(*reader, 0, 1);
  EXPECT_EQ(std::string(boot.begin() + 3, boot.begin() + 11), "EXFAT   ");
  const Bytes marked = readBlocks(*reader, markerOffset / 512, 1);
  EXPECT_EQ(std::string(marked.begin(), marked.begin() + 8), "VX5-MARK");
  const Bytes last = readBlocks(*reader, device.blockCount() - 1, 1);
  EXPECT_EQ(Bytes(last.begin() + 12345 % 512, last.end()), Bytes(512 - 12345 % 512, 0));
}

TEST(VirtualDeviceImplTest, ImageThatCannotBeReadIsListedAsNotReady) {
  TestKit::TempDir dir;
  const std::string folder = dir.file("folder");
  ASSERT_EQ(TestKit::runTool({"mkdir", folder}), 0);
  const std::string small = makeImage(dir, "small.img", 4096, "");
  struct Case {
    const char* FName;
    std::string FPath;
    std::uint32_t FBlockSize;
    std::uint64_t FExpectedEnd;
  };
  const Case cases[] = {
      {"MissingFile", dir.file("missing.img"), 512, std::numeric_limits<std::uint64_t>::max()},
      {"Folder", folder, 512, std::numeric_limits<std::uint64_t>::max()},
      {"BlockSizeZero", small, 0, 4096},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FName);
    VirtualDeviceImpl device(nullptr, c.FPath.c_str(), 0, 0, c.FBlockSize);
    EXPECT_FALSE(device.ready());
    EXPECT_EQ(device.blockCount(), 0u);
    EXPECT_EQ(device.endOffset(), c.FExpectedEnd);
    EXPECT_TRUE(device.readAccess());
    EXPECT_FALSE(device.writeAccess());
    EXPECT_TRUE(device.readOnly());
    Utils::BlockReader* reader = reinterpret_cast<Utils::BlockReader*>(0x1);
    EXPECT_EQ(device.createBlockReader(reader), ErrorCodes::resNotReady);
    EXPECT_EQ(reader, reinterpret_cast<Utils::BlockReader*>(0x1));
  }
}

TEST(VirtualDeviceImplTest, ImageIsNeverWritten) {
  TestKit::TempDir dir;
  const std::string image = makeImage(dir, "card.img", 1 << 20, "vfat");
  const Bytes before = fileBytes(image, 0, 1 << 20);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(::inotify_add_watch(watch, image.c_str(), IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB), 0);
  {
    VirtualDeviceImpl device(nullptr, image.c_str(), 0, 0, 512);
    device.refresh();
    Utils::BlockWriter* writer = nullptr;
    EXPECT_EQ(device.createBlockWriter(writer), ErrorCodes::resAccessDenied);
    EXPECT_EQ(writer, nullptr);
    readBlocks(*readerOf(device), 0, 2048);
  }
  char events[1024];
  EXPECT_LT(::read(watch, events, sizeof events), 0) << "the image was opened for writing or changed";
  ::close(watch);
  EXPECT_EQ(fileBytes(image, 0, 1 << 20), before);
}

TEST(VirtualDeviceImplTest, FileOnDeviceIsOnlyTheImageItselfUnderAnyName) {
  TestKit::TempDir dir;
  const std::string image = makeImage(dir, "Card.IMG", 4096, "");
  ASSERT_EQ(TestKit::runTool({"ln", "-s", image, dir.file("link.img")}), 0);
  ASSERT_EQ(TestKit::runTool({"ln", image, dir.file("hard.img")}), 0);
  makeImage(dir, "other.img", 4096, "");
  VirtualDeviceImpl device(nullptr, image.c_str(), 0, 0, 512);
  std::string backslashed = image;
  for (char& ch : backslashed) {
    if (ch == '/') ch = '\\';
  }
  const std::pair<std::string, bool> cases[] = {
      {image, true},
      {dir.file("card.img"), true},  // letter case is ignored
      {backslashed, true},
      {dir.path() + "//Card.IMG", true},
      {dir.file("link.img"), true},  // another name of the same file
      {dir.file("hard.img"), true},
      {dir.path() + "/./Card.IMG", true},
      {dir.file("other.img"), false},
      {dir.file("Card.IMG.bak"), false},
      {dir.path(), false},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(device.isFileOnDevice(path.c_str()), expected) << path;
  EXPECT_FALSE(device.isFileOnDevice(nullptr));
}

TEST(VirtualDeviceImplTest, LogDumpListsTheDeviceFieldsThenTheImageFields) {
  TestKit::TempDir dir;
  const std::string image = makeImage(dir, "card.img", 1000000, "");
  VirtualDeviceImpl device(nullptr, image.c_str(), 0, 0, 512);
  std::ostringstream dump;
  Log::ObjectLogger logger(dump);
  device.log(logger);
  EXPECT_EQ(dump.str(), " DeviceClass=dcVirtual Identifier=" + image + " UniquePath=" + image +
                            " PropertyIdentifier=" + image +
                            " ReadAccess=1 WriteAccess=0 ReadOnly=1 Ready=1 BlockSize=512 BlockCount=1954"
                            " OptimalBlockCount=512 FileName=" + image + " BeginOffset=0 EndOffset=1000000");
}

}  // namespace

}  // namespace VirtualDeviceImplTestFile

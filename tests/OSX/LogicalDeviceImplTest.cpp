#include "OSX/src/LogicalDeviceImpl.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "BlockIO/BlockReader.h"
#include "OSX/src/MacIOObject.h"
#include "OSX/src/MacMounts.h"
#include "RegistryFixtures.h"
#include "TestKit/LogCapture.h"
#include "TestKit/TempDir.h"
#include "TestKit/WithoutRights.h"

namespace LogicalDeviceImplTestFile {

namespace {

using Devices::OSX::LogicalDeviceImpl;
using Devices::OSX::MacMounts;
using Devices::OSX::MountRecord;
using DevicesTestKit::cardMedium;
using DevicesTestKit::cardReaderDevice;
using DevicesTestKit::OneDiskRegistry;
using DevicesTestKit::Props;
using DevicesTestKit::setProperty;
using Platform::RegistryValue;

class LogicalDeviceImplTest : public ::testing::Test {
 protected:
  std::unique_ptr<LogicalDeviceImpl> volume(const Props& medium) {
    FRegistry.reset();  // installed registries nest: the old one goes first
    FRegistry = std::make_unique<OneDiskRegistry>(cardReaderDevice(), medium);
    return std::make_unique<LogicalDeviceImpl>(nullptr, FRegistry->loadMedium(), FMounts, FDir.path());
  }
  // The card mounted with a file system of `blocks` 4 KiB blocks.
  void mountCard(std::uint64_t blocks, std::uint64_t freeBlocks, std::uint64_t availableBlocks) {
    MountRecord record;
    record.deviceName = "/dev/sdb";
    record.mountPoint = "/media/ann/CARD";
    record.fileSystem = "vfat";
    record.blockSize = 4096;
    record.ioSize = 4096 * 4;
    record.totalBlocks = blocks;
    record.freeBlocks = freeBlocks;
    record.availableBlocks = availableBlocks;
    FMounts.refresh(std::vector<MountRecord>{record});
  }

  TestKit::TempDir FDir;
  MacMounts FMounts;
  std::unique_ptr<OneDiskRegistry> FRegistry;
};

TEST_F(LogicalDeviceImplTest, RefusesAVolumeWithoutItsProperties) {
  for (const char* key : {"BSD Name", "Preferred Block Size", "Writable", "Size", "Removable"}) {
    SCOPED_TRACE(key);
    Props medium = cardMedium();
    setProperty(medium, key, nullptr);
    auto device = volume(medium);
    TestKit::LogCapture capture;
    EXPECT_EQ(device->initialize(), ErrorCodes::resInternalError);
    const auto lines = capture.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(": No " + std::string(key) + " property. FIOObject=[MacIOObject: Name=sdb"),
              std::string::npos)
        << lines.back();
    EXPECT_NE(lines.back().find("[initialize]"), std::string::npos);
  }
}

TEST_F(LogicalDeviceImplTest, AnUnmountedVolumeKeepsTheMediumsGeometryAndHasNoLabelOfItsOwn) {
  struct Case {
    const char* FName;
    std::int64_t FSize;
    std::int64_t FBlockSize;
    bool FRemovable;
    std::uint64_t FBlocks;
    Devices::ELogicalDeviceType FType;
  };
  const Case cases[] = {
      {"FiveAndAHalfBlocks", 5 * 512 + 256, 512, true, 5, Devices::ldtUnknown},
      {"BlockSizeZero", 4096, 0, false, 0, Devices::ldtFixedDisk},
      {"NegativeSize", -4096, 512, false, 0, Devices::ldtFixedDisk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    Props medium = cardMedium();
    const RegistryValue size = RegistryValue::makeInteger(c.FSize);
    const RegistryValue blockSize = RegistryValue::makeInteger(c.FBlockSize);
    const RegistryValue removable = RegistryValue::makeBool(c.FRemovable);
    setProperty(medium, "Size", &size);
    setProperty(medium, "Preferred Block Size", &blockSize);
    setProperty(medium, "Removable", &removable);
    auto device = volume(medium);
    ASSERT_EQ(device->initialize(), ErrorCodes::resOK);
    EXPECT_EQ(device->blockCount(), c.FBlocks);
    EXPECT_EQ(device->deviceType(), c.FType);
    EXPECT_FALSE(device->formatted());
    // A kernel name is no label.
    EXPECT_STREQ(device->volumeLabel(), "");
    EXPECT_EQ(device->freeBlockCount(), 0u);
    EXPECT_EQ(device->optimalBlockCount(), 0u);
    EXPECT_STREQ(device->uniquePath(), (FDir.path() + "/sdb").c_str());
    EXPECT_EQ(device->mountPointCount(), 0u);
    EXPECT_EQ(device->mountPoint(0), nullptr);
    EXPECT_EQ(device->physicalDeviceId(0), nullptr);
    EXPECT_EQ(device->reservedIdCount(), 0u);
    EXPECT_EQ(device->reservedId(0), nullptr);
    EXPECT_STREQ(device->volumeSerial(), "");
  }
}

TEST_F(LogicalDeviceImplTest, AMountedVolumeIsStillReadByItsOwnGeometry) {
  // A card of 2048 sectors whose file system covers only 100 of its 4 KiB
  // blocks: the tail past the file system must be scanned too.
  mountCard(100, 60, 50);
  auto device = volume(cardMedium());
  ASSERT_EQ(device->initialize(), ErrorCodes::resOK);
  EXPECT_TRUE(device->formatted());
  EXPECT_STREQ(device->volumeLabel(), "");
  EXPECT_EQ(device->blockSize(), 512u);
  EXPECT_EQ(device->blockCount(), 2048u);
  // Free space in the device's own blocks.
  EXPECT_EQ(device->freeBlockCount(), 50u * 8);
  EXPECT_EQ(device->freeReservedBlockCount(), 10u * 8);
  EXPECT_EQ(device->optimalBlockCount(), 4u * 8);
  EXPECT_EQ(device->usedBlockCount(), 0u);

  // The reader covers the whole medium, not the file system's 100 blocks.
  std::vector<std::uint8_t> content(2048 * 512);
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i / 512);
  FDir.writeFile("sdb", content);
  device->refresh();
  ASSERT_TRUE(device->ready());
  Utils::BlockReader* reader = nullptr;
  ASSERT_EQ(device->createBlockReader(reader), ErrorCodes::resOK);
  std::unique_ptr<Utils::BlockReader> owned(reader);
  EXPECT_EQ(owned->blockCount(), 2048u);
  EXPECT_EQ(owned->blockSize(), 512u);
  std::vector<std::uint8_t> block(512);
  ASSERT_EQ(owned->read(2047, 1, block.data()), ErrorCodes::resOK);
  EXPECT_EQ(block[0], static_cast<std::uint8_t>(2047));
  Utils::BlockWriter* writer = nullptr;
  EXPECT_EQ(device->createBlockWriter(writer), ErrorCodes::resNotSupported);
}

// A card reader's node as udev leaves it (root's, mode 0600), seen by an
// ordinary user: no access, not ready, and a reader refused as access denied.
TEST_F(LogicalDeviceImplTest, ANodeOnlyRootMayOpenMakesTheVolumeNotReadyForAnOrdinaryUser) {
  FDir.writeFile("sdb", std::vector<std::uint8_t>(512));
  ASSERT_EQ(::chmod(FDir.file("sdb").c_str(), 0600), 0);
  ASSERT_EQ(::chmod(FDir.path().c_str(), 0755), 0);  // the folder is not what refuses
  auto device = volume(cardMedium());
  const std::string faults = TestKit::runWithoutRights([&] {
    std::string out;
    if (device->initialize() != ErrorCodes::resOK) return std::string("initialize failed");
    if (device->readAccess()) out += "read access; ";
    if (device->writeAccess()) out += "write access; ";
    if (device->ready()) out += "ready; ";
    Utils::BlockReader* reader = nullptr;
    if (device->createBlockReader(reader) != ErrorCodes::resAccessDenied) out += "reader not refused; ";
    delete reader;
    return out;
  });
  EXPECT_EQ(faults, "");
  // Root (or the node's owner) reads it.
  if (::geteuid() == 0) {
    device->refresh();
    EXPECT_TRUE(device->readAccess());
    EXPECT_TRUE(device->ready());
  }
}

}  // namespace

}  // namespace LogicalDeviceImplTestFile

#include "linux/SysfsRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestKit/FakeSysfs.h"
#include "TestKit/TempDir.h"

namespace SysfsRegistryTestFile {

namespace {

using Platform::RegistryHandle;
using Platform::RegistryValue;

class SysfsRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { TestKit::buildTypicalMachine(FSysfs); }

  // The paths of every entry of a class, releasing what it takes.
  std::vector<std::string> matchingPaths(Platform::RegistrySource& source, const std::string& className) {
    std::vector<std::string> paths;
    RegistryHandle iterator = 0;
    EXPECT_TRUE(source.matchingServices(className, iterator));
    while (const RegistryHandle entry = source.next(iterator)) {
      std::string path;
      EXPECT_TRUE(source.path(entry, path));
      paths.push_back(path);
      source.release(entry);
    }
    source.release(iterator);
    return paths;
  }

  RegistryHandle firstParent(Platform::RegistrySource& source, RegistryHandle entry) {
    RegistryHandle iterator = 0;
    if (!source.parentIterator(entry, iterator)) return 0;
    const RegistryHandle parent = source.next(iterator);
    source.release(iterator);
    return parent;
  }

  TestKit::TempDir FDir;
  TestKit::FakeSysfs FSysfs{FDir.file("sys")};
};

TEST_F(SysfsRegistryTest, GivesEveryMediumABlockDeviceClientInDiskOrder) {
  Platform::SysfsRegistry registry(FSysfs.root());
  const std::vector<std::string> expected{
      "IOService:/loop0/IOBlockStorageDriver/loop0/IOMediaBSDClient",
      "IOService:/nvme0n1/IOBlockStorageDriver/nvme0n1/IOMediaBSDClient",
      "IOService:/nvme0n1/IOBlockStorageDriver/nvme0n1/nvme0n1p1/IOMediaBSDClient",
      "IOService:/nvme0n1/IOBlockStorageDriver/nvme0n1/nvme0n1p2/IOMediaBSDClient",
      "IOService:/sda/IOBlockStorageDriver/sda/IOMediaBSDClient",
      "IOService:/sda/IOBlockStorageDriver/sda/sda1/IOMediaBSDClient",
      "IOService:/sda/IOBlockStorageDriver/sda/sda2/IOMediaBSDClient",
      "IOService:/1-2/sdb/IOBlockStorageDriver/sdb/IOMediaBSDClient",
      "IOService:/1-2/sdb/IOBlockStorageDriver/sdb/sdb1/IOMediaBSDClient",
      "IOService:/1-2/sdc/IOBlockStorageDriver/sdc/IOMediaBSDClient",
      "IOService:/sr0/IOBlockStorageDriver/sr0/IOMediaBSDClient",
  };
  EXPECT_EQ(matchingPaths(registry, "IOMediaBSDClient"), expected);
  EXPECT_EQ(registry.liveHandles(), 0u);
}

TEST_F(SysfsRegistryTest, MatchesDerivedClassesButReadsTheOwnClass) {
  Platform::SysfsRegistry registry(FSysfs.root());
  // IOStorage is a base of IOMedia: six whole media and five partitions.
  EXPECT_EQ(matchingPaths(registry, "IOStorage").size(), 11u);
  EXPECT_EQ(matchingPaths(registry, "IOUSBHostDevice"), std::vector<std::string>{"IOService:/1-2"});
  EXPECT_TRUE(matchingPaths(registry, "NoSuchClass").empty());
  const RegistryHandle media = registry.entryFromPath("IOService:/1-2/sdb/IOBlockStorageDriver/sdb");
  ASSERT_NE(media, 0u);
  std::string className;
  EXPECT_TRUE(registry.className(media, className));
  EXPECT_EQ(className, "IOMedia");
  registry.release(media);
}

TEST_F(SysfsRegistryTest, DescribesMediaAndDevicesWithTheirProperties) {
  Platform::SysfsRegistry registry(FSysfs.root());
  struct Expected {
    const char* FPath;
    const char* FBsdName;
    bool FWhole, FLeaf, FWritable, FRemovable;
    std::int64_t FSize, FBlockSize;
  };
  const Expected media[] = {
      {"IOService:/1-2/sdb/IOBlockStorageDriver/sdb", "sdb", true, false, true, true, 31116288ll * 512, 512},
      {"IOService:/1-2/sdb/IOBlockStorageDriver/sdb/sdb1", "sdb1", false, true, true, true, 31108096ll * 512, 512},
      // A card without a partition table is both whole and a leaf.
      {"IOService:/1-2/sdc/IOBlockStorageDriver/sdc", "sdc", true, true, true, true, 3962880ll * 512, 512},
      {"IOService:/sr0/IOBlockStorageDriver/sr0", "sr0", true, true, false, true, 706936ll * 512, 2048},
      {"IOService:/sda/IOBlockStorageDriver/sda/sda2", "sda2", false, true, true, false, 975720448ll * 512, 512},
  };
  for (const Expected& x : media) {
    SCOPED_TRACE(x.FPath);
    const RegistryHandle entry = registry.entryFromPath(x.FPath);
    ASSERT_NE(entry, 0u);
    Platform::RegistryProperties props;
    ASSERT_TRUE(registry.properties(entry, props));
    registry.release(entry);
    ASSERT_NE(findProperty(props, "BSD Name"), nullptr);
    EXPECT_EQ(findProperty(props, "BSD Name")->text, x.FBsdName);
    EXPECT_EQ(findProperty(props, "Whole")->flag, x.FWhole);
    EXPECT_EQ(findProperty(props, "Leaf")->flag, x.FLeaf);
    EXPECT_EQ(findProperty(props, "Writable")->flag, x.FWritable);
    EXPECT_EQ(findProperty(props, "Removable")->flag, x.FRemovable);
    EXPECT_EQ(findProperty(props, "Size")->integer, x.FSize);
    EXPECT_EQ(findProperty(props, "Preferred Block Size")->integer, x.FBlockSize);
  }

  // The disk of a whole medium is two levels above it.
  const RegistryHandle whole = registry.entryFromPath("IOService:/1-2/sdb/IOBlockStorageDriver/sdb");
  const RegistryHandle driver = firstParent(registry, whole);
  const RegistryHandle device = firstParent(registry, driver);
  const RegistryHandle usb = firstParent(registry, device);
  std::string path;
  ASSERT_TRUE(registry.path(device, path));
  EXPECT_EQ(path, "IOService:/1-2/sdb");
  Platform::RegistryProperties props;
  ASSERT_TRUE(registry.properties(device, props));
  const RegistryValue* characteristics = findProperty(props, "Device Characteristics");
  ASSERT_TRUE(characteristics && characteristics->kind == RegistryValue::Kind::Dictionary);
  EXPECT_EQ(findProperty(characteristics->entries, "Product Name")->text, "SD/MMC");
  EXPECT_EQ(findProperty(characteristics->entries, "CD Features"), nullptr);
  EXPECT_EQ(findProperty(findProperty(props, "Protocol Characteristics")->entries, "Physical Interconnect")->text, "USB");
  ASSERT_TRUE(registry.properties(usb, props));
  EXPECT_EQ(findProperty(props, "idVendor")->integer, 0x0bda);
  EXPECT_EQ(findProperty(props, "idProduct")->integer, 0x0158);
  for (RegistryHandle h : {whole, driver, device, usb}) registry.release(h);

  const RegistryHandle optical = registry.entryFromPath("IOService:/sr0");
  ASSERT_TRUE(registry.properties(optical, props));
  registry.release(optical);
  EXPECT_NE(findProperty(findProperty(props, "Device Characteristics")->entries, "CD Features"), nullptr);
  EXPECT_EQ(registry.liveHandles(), 0u);
}

TEST_F(SysfsRegistryTest, RereadsAtEachEnumerationAndKeepsHandlesAndIdentifiers) {
  Platform::SysfsRegistry registry(FSysfs.root());
  const RegistryHandle card = registry.entryFromPath("IOService:/1-2/sdc");
  ASSERT_NE(card, 0u);
  std::uint64_t idBefore = 0;
  ASSERT_TRUE(registry.registryId(card, idBefore));
  const RegistryHandle disk = registry.entryFromPath("IOService:/sda");
  std::uint64_t diskId = 0;
  ASSERT_TRUE(registry.registryId(disk, diskId));
  registry.release(disk);

  FSysfs.removeDisk("sdc");
  EXPECT_EQ(matchingPaths(registry, "IOMediaBSDClient").size(), 10u);
  EXPECT_EQ(registry.entryFromPath("IOService:/1-2/sdc"), 0u) << "gone after the reread";
  EXPECT_EQ(registry.entryFromId(idBefore), 0u);
  std::string name;
  EXPECT_TRUE(registry.nameInPlane(card, name)) << "a handle taken before still reads its snapshot";
  EXPECT_EQ(name, "sdc");
  registry.release(card);

  const RegistryHandle again = registry.entryFromId(diskId);
  std::string path;
  ASSERT_TRUE(registry.path(again, path));
  EXPECT_EQ(path, "IOService:/sda") << "the identifier of an entry does not change between reads";
  registry.release(again);
  EXPECT_EQ(registry.liveHandles(), 0u);
}

TEST(TreeRegistrySourceTest, RefusesTextsBeyondTheRegistryBuffersAndCountsReferences) {
  auto tree = std::make_shared<Platform::RegistryTree>();
  const std::size_t longName = tree->add(Platform::RegistryTree::kRoot, std::string(127, 'n'), {"IOService"});
  const std::size_t deep = tree->add(longName, std::string(127, 'm'), {"IOService"});
  const std::size_t deeper = tree->add(deep, std::string(127, 'o'), {"IOService"});
  const std::size_t deepest = tree->add(deeper, std::string(200, 'p'), {std::string(128, 'C')});
  Platform::TreeRegistrySource source(tree);

  const RegistryHandle fits = source.entryFromId(tree->entry(deeper).id);
  const RegistryHandle tooLong = source.entryFromId(tree->entry(deepest).id);
  ASSERT_NE(fits, 0u);
  ASSERT_NE(tooLong, 0u);
  std::string text;
  EXPECT_TRUE(source.path(fits, text));
  EXPECT_EQ(text.size(), 10u + 1 + 3 * 127 + 2) << "IOService:/ + three names + two separators";
  EXPECT_FALSE(source.path(tooLong, text)) << "a path of 512 bytes or more does not fit";
  EXPECT_FALSE(source.nameInPlane(tooLong, text));
  EXPECT_FALSE(source.className(tooLong, text));
  std::uint64_t id = 0;
  EXPECT_TRUE(source.registryId(tooLong, id));

  source.retain(fits);
  EXPECT_EQ(source.retainCount(fits), 2);
  source.release(fits);
  source.release(fits);
  EXPECT_FALSE(source.nameInPlane(fits, text)) << "a released handle reads nothing";
  source.release(tooLong);
  EXPECT_EQ(source.liveHandles(), 0u);
}

TEST(TreeRegistrySourceTest, IteratesEveryParentOfAnEntryWithTwo) {
  auto tree = std::make_shared<Platform::RegistryTree>();
  const std::size_t a = tree->add(Platform::RegistryTree::kRoot, "a", {"IOService"});
  const std::size_t b = tree->add(Platform::RegistryTree::kRoot, "b", {"IOService"});
  const std::size_t shared = tree->add(a, "shared", {"IOService"});
  tree->addParent(shared, b);
  Platform::TreeRegistrySource source(tree);
  const RegistryHandle entry = source.entryFromPath("IOService:/a/shared");
  RegistryHandle iterator = 0;
  ASSERT_TRUE(source.parentIterator(entry, iterator));
  std::vector<std::string> names;
  while (const RegistryHandle parent = source.next(iterator)) {
    std::string name;
    source.nameInPlane(parent, name);
    names.push_back(name);
    source.release(parent);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(source.next(iterator), 0u) << "an ended iteration stays ended";
  source.release(iterator);
  source.release(entry);
  EXPECT_EQ(source.liveHandles(), 0u);
}

}  // namespace

}  // namespace SysfsRegistryTestFile

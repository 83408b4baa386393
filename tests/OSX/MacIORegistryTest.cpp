#include "OSX/src/MacIORegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "OSX/src/MacIOObject.h"
#include "ScriptedRegistrySource.h"
#include "TestKit/FakeSysfs.h"
#include "TestKit/LogCapture.h"
#include "TestKit/TempDir.h"
#include "linux/SysfsRegistry.h"

namespace MacIORegistryTestFile {

namespace {

namespace Registry = Devices::OSX::MacIORegistry;
using DevicesTestKit::ScriptedRegistrySource;
using Platform::RegistryTree;
using Platform::RegistryValue;

std::vector<std::string> pathsOf(const std::vector<MacIO::MacIOObject*>& objects) {
  std::vector<std::string> paths;
  for (const auto* object : objects) paths.push_back(object->getPath());
  return paths;
}

void deleteAll(std::vector<MacIO::MacIOObject*>& objects) {
  for (auto* object : objects) delete object;
  objects.clear();
}

// Messages without the instance text.
std::vector<std::string> texts(const TestKit::LogCapture& capture) {
  std::vector<std::string> result;
  for (const std::string& message : capture.messages()) result.push_back(message.substr(message.find(": ") + 2));
  return result;
}

class MacIORegistryAccessTest : public ::testing::Test {
 protected:
  MacIORegistryAccessTest() {
    auto tree = std::make_shared<RegistryTree>();
    const std::size_t device = tree->add(RegistryTree::kRoot, "device", {"IOBlockStorageDevice", "IOService"});
    FMedia = tree->add(device, "media", {"IOMedia", "IOService"});
    // Its path would not fit the registry's 512-byte buffer.
    FLong = tree->add(FMedia, std::string(125, 'a'), {"IOService"});
    FLonger = tree->add(FLong, std::string(125, 'b'), {"IOService"});
    FLongest = tree->add(FLonger, std::string(125, 'c'), {"IOService"});
    FTooLong = tree->add(FLongest, std::string(125, 'd'), {"IOService"});
    FTree = tree;
    FSource = std::make_shared<ScriptedRegistrySource>(tree);
    FScope = std::make_unique<Registry::ScopedRegistrySource>(FSource);
  }

  std::shared_ptr<RegistryTree> FTree;
  std::size_t FMedia = 0, FLong = 0, FLonger = 0, FLongest = 0, FTooLong = 0;
  std::shared_ptr<ScriptedRegistrySource> FSource;
  std::unique_ptr<Registry::ScopedRegistrySource> FScope;
};

TEST_F(MacIORegistryAccessTest, TurnsPathsIntoEntriesAndBack) {
  TestKit::LogCapture capture;
  const auto media = Registry::pathToObject("IOService:/device/media");
  ASSERT_NE(media, 0u);
  EXPECT_EQ(Registry::registryEntryPath(media), "IOService:/device/media");
  FSource->release(media);

  // Too long for a plane path: named by its identifier, which leads back.
  const auto deep = FSource->entryFromId(FTree->entry(FTooLong).id);
  const std::string name = Registry::registryEntryPath(deep);
  FSource->release(deep);
  EXPECT_EQ(name, "ID:" + std::to_string(FTree->entry(FTooLong).id));
  const auto again = Registry::pathToObject(name);
  std::uint64_t id = 0;
  ASSERT_TRUE(FSource->registryId(again, id));
  EXPECT_EQ(id, FTree->entry(FTooLong).id);
  FSource->release(again);
  EXPECT_TRUE(capture.messages().empty());
  EXPECT_EQ(FSource->liveHandles(), 0u);
}

TEST_F(MacIORegistryAccessTest, ReadsIdentifierPathsAsStrtoullWould) {
  TestKit::LogCapture capture;
  FSource->FAskedIds.clear();
  EXPECT_EQ(Registry::pathToObject("ID:4294967297"), 0u);
  EXPECT_EQ(Registry::pathToObject("ID:"), 0u);
  EXPECT_EQ(Registry::pathToObject("ID:12abc"), 0u);
  EXPECT_EQ(Registry::pathToObject("ID:99999999999999999999999"), 0u);
  EXPECT_EQ(FSource->FAskedIds, (std::vector<std::uint64_t>{4294967297ull, 0, 12, UINT64_MAX}));
  // Lower case is no identifier form: looked up (and missed) as a plane path.
  EXPECT_EQ(Registry::pathToObject("id:12"), 0u);
  EXPECT_EQ(FSource->FAskedIds.size(), 4u);
  EXPECT_EQ(texts(capture), (std::vector<std::string>{
                                "IOServiceGetMatchingService returned 0 for ID:4294967297",
                                "IOServiceGetMatchingService returned 0 for ID:",
                                "IOServiceGetMatchingService returned 0 for ID:12abc",
                                "IOServiceGetMatchingService returned 0 for ID:99999999999999999999999",
                                "IORegistryEntryFromPath returned 0 for id:12",
                            }));
  for (const std::string& line : capture.lines()) EXPECT_NE(line.find("[pathToObject]"), std::string::npos) << line;
}

TEST_F(MacIORegistryAccessTest, CountsLevelsToAnExactClass) {
  const auto media = FSource->entryFromPath("IOService:/device/media");
  const auto child = FSource->entryFromId(FTree->entry(FLong).id);
  EXPECT_EQ(Registry::levelsToClass(media, "IOMedia"), 0);
  EXPECT_EQ(Registry::levelsToClass(child, "IOMedia"), 1);
  EXPECT_EQ(Registry::levelsToClass(child, "IOBlockStorageDevice"), 2);
  EXPECT_EQ(Registry::levelsToClass(child, "IOStorage"), -1);
  EXPECT_EQ(Registry::levelsToClass(media, "IOService"), -1) << "the class itself, not what it derives from";
  EXPECT_EQ(Registry::levelsToClass(0, "IOMedia"), -1);
  EXPECT_EQ(FSource->retainCount(media), 1) << "the caller's reference is left alone";
  FSource->release(media);
  FSource->release(child);
  EXPECT_EQ(FSource->liveHandles(), 0u);
}

TEST_F(MacIORegistryAccessTest, ListsMatchingPathsAndLeavesOutEntriesWithoutAName) {
  TestKit::LogCapture capture;
  std::vector<std::string> paths{"kept"};
  Registry::getMatchingPaths("NoSuchClass", paths);
  EXPECT_EQ(paths, std::vector<std::string>{"kept"});
  FSource->FNamelessPaths.insert("IOService:/device/media");
  Registry::getMatchingPaths("IOService", paths);
  ASSERT_EQ(paths.size(), 1u + 5u) << "device and four long-named entries; the nameless media is left out";
  EXPECT_EQ(paths[1], "IOService:/device");
  EXPECT_EQ(paths[5], "ID:" + std::to_string(FTree->entry(FTooLong).id));
  const auto messages = texts(capture);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].starts_with("Could not get path or ID for ")) << messages[0];
  EXPECT_EQ(FSource->liveHandles(), 0u);
}

// Discovery over a machine described in sysfs.
class MacIODiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestKit::buildTypicalMachine(FSysfs);
    FSource = std::make_shared<Platform::SysfsRegistry>(FSysfs.root());
    FScope = std::make_unique<Registry::ScopedRegistrySource>(FSource);
  }

  TestKit::TempDir FDir;
  TestKit::FakeSysfs FSysfs{FDir.file("sys")};
  std::shared_ptr<Platform::SysfsRegistry> FSource;
  std::unique_ptr<Registry::ScopedRegistrySource> FScope;
};

TEST_F(MacIODiscoveryTest, FindsOneDiskPerWholeMediumAndOneVolumePerLeaf) {
  TestKit::LogCapture capture;
  std::vector<MacIO::MacIOObject*> disks;
  Registry::getPhysicalDevices(disks);
  EXPECT_EQ(pathsOf(disks), (std::vector<std::string>{"IOService:/loop0", "IOService:/nvme0n1", "IOService:/sda",
                                                      "IOService:/1-2/sdb", "IOService:/1-2/sdc", "IOService:/sr0"}));
  // The card reader's slot knows the reader's USB identifiers.
  EXPECT_EQ(disks[3]->usbVID(), 0x0bda);
  EXPECT_EQ(disks[3]->usbPID(), 0x0158);
  EXPECT_EQ(disks[2]->usbVID(), 0);

  std::vector<MacIO::MacIOObject*> volumes;
  Registry::getLogicalDevices(volumes);
  EXPECT_EQ(pathsOf(volumes), (std::vector<std::string>{
                                  "IOService:/loop0/IOBlockStorageDriver/loop0",
                                  "IOService:/nvme0n1/IOBlockStorageDriver/nvme0n1/nvme0n1p1",
                                  "IOService:/nvme0n1/IOBlockStorageDriver/nvme0n1/nvme0n1p2",
                                  "IOService:/sda/IOBlockStorageDriver/sda/sda1",
                                  "IOService:/sda/IOBlockStorageDriver/sda/sda2",
                                  "IOService:/1-2/sdb/IOBlockStorageDriver/sdb/sdb1",
                                  // The card without a partition table is its own volume.
                                  "IOService:/1-2/sdc/IOBlockStorageDriver/sdc",
                                  "IOService:/sr0/IOBlockStorageDriver/sr0",
                              }));
  // Every volume lies below a disk.
  for (const auto* volume : volumes)
    EXPECT_TRUE(std::any_of(disks.begin(), disks.end(),
                            [&](const auto* disk) { return volume->getPath().starts_with(disk->getPath() + "/"); }))
        << volume->getPath();

  const auto messages = texts(capture);
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "Leaf=false, Whole=true for IOService:/1-2/sdb/IOBlockStorageDriver/sdb/IOMediaBSDClient"),
            messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "Added IOService:/1-2/sdc/IOBlockStorageDriver/sdc/IOMediaBSDClient to logical device list"),
            messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "Whole property is false for BSDClient "
                      "'IOService:/sda/IOBlockStorageDriver/sda/sda1/IOMediaBSDClient'"),
            messages.end());
  deleteAll(disks);
  deleteAll(volumes);
  EXPECT_EQ(FSource->liveHandles(), 0u);
}

TEST_F(MacIODiscoveryTest, RepeatedSearchesAgreeAndPathListsAreExtended) {
  std::vector<std::string> first{"earlier"};
  Registry::getPhysicalDevicePaths(first);
  Registry::getLogicalDevicePaths(first);
  std::vector<std::string> second{"earlier"};
  Registry::getPhysicalDevicePaths(second);
  Registry::getLogicalDevicePaths(second);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.size(), 1u + 6u + 8u);
  EXPECT_EQ(first.front(), "earlier");
}

TEST_F(MacIODiscoveryTest, AnUnpluggedDiskIsGoneAtTheNextSearch) {
  FSysfs.removeDisk("sdb");
  std::vector<std::string> paths;
  Registry::getPhysicalDevicePaths(paths);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "IOService:/1-2/sdb"), 0);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "IOService:/1-2/sdc"), 1) << "the reader's other slot stays";
}

TEST(MacIODiscoveryFaultTest, SkipsClientsWhoseEntriesCannotBeHad) {
  auto tree = std::make_shared<RegistryTree>();
  auto addMedia = [&](std::size_t parent, const std::string& name, Platform::RegistryProperties props) {
    const std::size_t media = tree->add(parent, name, {"IOMedia"}, std::move(props));
    tree->add(media, "IOMediaBSDClient", {"IOMediaBSDClient"});
    return media;
  };
  const Platform::RegistryProperties wholeLeaf{{"Whole", RegistryValue::makeBool(true)},
                                               {"Leaf", RegistryValue::makeBool(true)}};
  // A disk without "Device Characteristics" two levels above its medium.
  const std::size_t bare = tree->add(RegistryTree::kRoot, "bare", {"IOBlockStorageDevice"});
  addMedia(tree->add(bare, "driver", {"IOBlockStorageDriver"}), "bareMedia", wholeLeaf);
  // A medium without "Whole", one without "Leaf".
  const std::size_t good = tree->add(RegistryTree::kRoot, "good", {"IOBlockStorageDevice"},
                                     {{"Device Characteristics", RegistryValue::makeDictionary({})}});
  const std::size_t driver = tree->add(good, "driver", {"IOBlockStorageDriver"});
  addMedia(driver, "noWhole", {{"Leaf", RegistryValue::makeBool(true)}});
  addMedia(driver, "noLeaf", {{"Whole", RegistryValue::makeBool(true)}});
  addMedia(driver, "vanishing", wholeLeaf);
  addMedia(driver, "fine", wholeLeaf);
  // A whole medium right below the root: no grandparent to be the disk.
  addMedia(RegistryTree::kRoot, "orphan", wholeLeaf);
  auto source = std::make_shared<ScriptedRegistrySource>(tree);
  source->FHiddenPaths.insert("IOService:/good/driver/vanishing/IOMediaBSDClient");
  Registry::ScopedRegistrySource scope(source);

  TestKit::LogCapture capture;
  std::vector<MacIO::MacIOObject*> volumes;
  Registry::getLogicalDevices(volumes);
  EXPECT_EQ(pathsOf(volumes), (std::vector<std::string>{"IOService:/bare/driver/bareMedia",
                                                        "IOService:/good/driver/fine", "IOService:/orphan"}));
  const std::string client = "/IOMediaBSDClient";
  EXPECT_EQ(texts(capture), (std::vector<std::string>{
                                "Added IOService:/bare/driver/bareMedia" + client + " to logical device list",
                                "'Whole' not found for IOService:/good/driver/noWhole" + client,
                                "'Leaf' not found for IOService:/good/driver/noLeaf" + client,
                                "IORegistryEntryFromPath returned 0 for IOService:/good/driver/vanishing" + client,
                                "Could not get object for IOService:/good/driver/vanishing" + client,
                                "Added IOService:/good/driver/fine" + client + " to logical device list",
                                "Added IOService:/orphan" + client + " to logical device list",
                            }));
  deleteAll(volumes);

  capture.clear();
  std::vector<MacIO::MacIOObject*> disks;
  Registry::getPhysicalDevices(disks);
  // The same disk once per whole medium: telling them apart is the manager's.
  EXPECT_EQ(pathsOf(disks), (std::vector<std::string>{"IOService:/good", "IOService:/good"}));
  std::vector<std::string> problems;
  for (const std::string& text : texts(capture))
    if (!text.starts_with("Examining ")) problems.push_back(text);
  EXPECT_EQ(problems,
            (std::vector<std::string>{
                "No Device Characteristics for IOMediaBSDClient parent->parent->parent for BSDClient "
                "'IOService:/bare/driver/bareMedia" + client + "'",
                "Could not find Whole property for BSDClient 'IOService:/good/driver/noWhole" + client + "'",
                "IORegistryEntryFromPath returned 0 for IOService:/good/driver/vanishing" + client,
                "Could not get object for IOService:/good/driver/vanishing" + client,
                "Could not get IOMediaBSDClient parent->parent->parent for BSDClient 'IOService:/orphan" + client +
                    "'",
            }));
  deleteAll(disks);
  EXPECT_EQ(source->liveHandles(), 0u);
}

}  // namespace

}  // namespace MacIORegistryTestFile

#include "BlockIO/LogicalDevice.h"
#include "BlockIO/PhysicalDevice.h"
#include "BlockIO/VirtualDevice.h"
#include "Foundation/Log.h"
#include "OSX/src/CreateDeviceManager.h"
#include "OSX/src/DeviceManagerImpl.h"
#include "OSX/src/MacIORegistrySource.h"
#include "linux/TreeRegistrySource.h"

#include "TestKit/LogCapture.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace DeviceManagerImplTestFile {

namespace {

using Devices::OSX::DeviceManagerImpl;
using Devices::OSX::DiscoveredDevice;
using ErrorCodes::resInvalidParameter;
using ErrorCodes::resNotFound;
using ErrorCodes::resOK;

// The registry as the fake discovery shows it; entries count their deletions.
struct Registry {
  std::vector<std::string> FDisks;
  std::vector<std::string> FVolumes;
  std::set<std::string> FFailing;           // initialize fails for these paths
  std::map<std::string, std::vector<std::string>> FMounts;
  int FEntriesAlive = 0;
  std::vector<std::string> FCalls;          // refreshMounts, links, in order
};

class Entry : public DiscoveredDevice {
 public:
  Entry(Registry& registry, std::string path) : FRegistry(registry), FPath(std::move(path)) { ++FRegistry.FEntriesAlive; }
  ~Entry() override { --FRegistry.FEntriesAlive; }
  const std::string& path() const override { return FPath; }
  void log(Log::ObjectLogger& logger) const override { Log::logField(logger, "FPath", FPath); }

 private:
  Registry& FRegistry;
  std::string FPath;
};

// What a disk or a volume adds to a device, answered with nothing.
class FakeDiskBase : public Devices::PhysicalDevice {
 public:
  Devices::EPhysicalDeviceType deviceType() const override { return Devices::pdtUnknown; }
  const char* hardwareVendor() const override { return ""; }
  const char* hardwareModel() const override { return ""; }
  const char* hardwareSerial() const override { return ""; }
  const char* hardwareRevision() const override { return ""; }
  const char* mediaSerial() const override { return ""; }
  bool devicePresent() const override { return true; }
  bool mediaPresent() const override { return true; }
  Devices::EBusType busType() const override { return Devices::btUnknown; }
  std::uint32_t logicalDeviceCount() const override { return 0; }
  const char* logicalDeviceId(std::uint32_t) const override { return nullptr; }
  std::int32_t portNumber() const override { return 0; }
  std::uint16_t usbVID() const override { return 0; }
  std::uint16_t usbPID() const override { return 0; }
};
class FakeVolumeBase : public Devices::LogicalDevice {
 public:
  Devices::ELogicalDeviceType deviceType() const override { return Devices::ldtUnknown; }
  std::uint32_t reservedIdCount() const override { return 0; }
  const char* reservedId(std::uint32_t) const override { return nullptr; }
  std::uint32_t mountPointCount() const override { return 0; }
  const char* mountPoint(std::uint32_t) const override { return nullptr; }
  std::uint32_t physicalDeviceCount() const override { return 0; }
  const char* physicalDeviceId(std::uint32_t) const override { return nullptr; }
  const char* volumeLabel() const override { return ""; }
  const char* volumeSerial() const override { return ""; }
  bool formatted() const override { return false; }
  std::uint64_t freeBlockCount() const override { return 0; }
  std::uint64_t usedBlockCount() const override { return 0; }
  std::uint64_t freeReservedBlockCount() const override { return 0; }
};

template <typename Kind, Devices::EDeviceClass Class>
class FakeDevice : public Kind {
 public:
  explicit FakeDevice(std::unique_ptr<DiscoveredDevice> entry) : FEntry(std::move(entry)) {}
  Devices::DeviceManager* manager() const override { return nullptr; }
  Devices::EDeviceClass deviceClass() const override { return Class; }
  const char* identifier() const override { return FEntry->path().c_str(); }
  const char* uniquePath() const override { return "/dev/null"; }
  const char* propertyIdentifier() const override { return identifier(); }
  bool readAccess() const override { return true; }
  bool writeAccess() const override { return false; }
  bool readOnly() const override { return true; }
  bool ready() const override { return true; }
  std::uint32_t blockSize() const override { return 512; }
  std::uint64_t blockCount() const override { return 0; }
  std::uint32_t optimalBlockCount() const override { return 0; }
  void refresh() override {}
  ErrorCodes::EResult createBlockReader(Utils::BlockReader*&) override { return ErrorCodes::resNotSupported; }
  ErrorCodes::EResult createBlockWriter(Utils::BlockWriter*&) override { return ErrorCodes::resNotSupported; }
  bool supportsAccessProbe() const override { return true; }
  bool isFileOnDevice(const char*) const override { return false; }

  std::unique_ptr<DiscoveredDevice> FEntry;
  std::vector<std::string> FLinks;  // rebuilt at every rescan
};
using FakeDisk = FakeDevice<FakeDiskBase, Devices::dcPhysical>;
using FakeVolume = FakeDevice<FakeVolumeBase, Devices::dcLogical>;

// A volume lies on a disk when its path starts with the disk's path.
class FakeDiscovery : public Devices::OSX::DeviceDiscovery {
 public:
  explicit FakeDiscovery(Registry& registry) : FRegistry(registry) {}

  void refreshMounts() override { FRegistry.FCalls.push_back("refreshMounts"); }
  void physicalDevices(std::vector<std::unique_ptr<DiscoveredDevice>>& entries) override {
    for (const auto& p : FRegistry.FDisks) entries.push_back(std::make_unique<Entry>(FRegistry, p));
  }
  void logicalDevices(std::vector<std::unique_ptr<DiscoveredDevice>>& entries) override {
    for (const auto& p : FRegistry.FVolumes) entries.push_back(std::make_unique<Entry>(FRegistry, p));
  }
  std::unique_ptr<Devices::PhysicalDevice> createPhysicalDevice(DeviceManagerImpl&,
                                                                std::unique_ptr<DiscoveredDevice> entry) override {
    if (FRegistry.FFailing.count(entry->path())) return nullptr;
    return std::make_unique<FakeDisk>(std::move(entry));
  }
  std::unique_ptr<Devices::LogicalDevice> createLogicalDevice(DeviceManagerImpl&,
                                                              std::unique_ptr<DiscoveredDevice> entry) override {
    if (FRegistry.FFailing.count(entry->path())) return nullptr;
    return std::make_unique<FakeVolume>(std::move(entry));
  }
  void updateLogicalDevices(Devices::PhysicalDevice& device) override {
    auto& disk = static_cast<FakeDisk&>(device);
    FRegistry.FCalls.push_back(std::string("links ") + disk.identifier());
    disk.FLinks.clear();
    for (std::uint32_t i = 0; i < FManager->logicalDeviceCount(); ++i) {
      const std::string volume = FManager->logicalDevice(i)->identifier();
      if (volume.rfind(disk.identifier(), 0) == 0) disk.FLinks.push_back(volume);
    }
  }
  void updatePhysicalDevices(Devices::LogicalDevice& device) override {
    FRegistry.FCalls.push_back(std::string("links ") + device.identifier());
  }
  void mountPoints(const std::string& node, std::vector<std::string>& result) const override {
    result = FRegistry.FMounts[node];
  }

  DeviceManagerImpl* FManager = nullptr;

 private:
  Registry& FRegistry;
};

class DeviceManagerImplTest : public ::testing::Test {
 protected:
  DeviceManagerImplTest() {
    auto discovery = std::make_unique<FakeDiscovery>(FRegistry);
    FDiscovery = discovery.get();
    FManager = std::make_unique<DeviceManagerImpl>(std::move(discovery));
    FDiscovery->FManager = FManager.get();
  }

  std::vector<std::string> disks() const {
    std::vector<std::string> ids;
    for (std::uint32_t i = 0; i < FManager->physicalDeviceCount(); ++i) ids.push_back(FManager->physicalDevice(i)->identifier());
    return ids;
  }
  std::vector<std::string> volumes() const {
    std::vector<std::string> ids;
    for (std::uint32_t i = 0; i < FManager->logicalDeviceCount(); ++i) ids.push_back(FManager->logicalDevice(i)->identifier());
    return ids;
  }

  Registry FRegistry;
  FakeDiscovery* FDiscovery;
  std::unique_ptr<DeviceManagerImpl> FManager;
};

using Ids = std::vector<std::string>;

TEST_F(DeviceManagerImplTest, RescanKeepsKnownDevicesDropsVanishedAndAppendsNew) {
  EXPECT_EQ(FManager->physicalDeviceCount(), 0u);  // never rescanned
  EXPECT_EQ(FManager->logicalDeviceCount(), 0u);

  FRegistry.FDisks = {"/disk0", "/disk1"};
  FRegistry.FVolumes = {"/disk0/p1", "/disk1/p1", "/disk1/p2"};
  ASSERT_EQ(FManager->rescanDevices(), resOK);
  auto* disk0 = FManager->physicalDevice(0);
  auto* disk1p2 = FManager->findLogicalDevice("/disk1/p2");
  ASSERT_NE(disk1p2, nullptr);

  // Unchanged registry: the same objects at the same places.
  ASSERT_EQ(FManager->rescanDevices(), resOK);
  EXPECT_EQ(FManager->physicalDevice(0), disk0);
  EXPECT_EQ(FManager->logicalDevice(2), disk1p2);

  // disk1 is unplugged with its volumes; a new disk enumerated first is still
  // appended after the known one; a known volume keeps its object.
  FRegistry.FDisks = {"/disk9", "/disk0"};
  FRegistry.FVolumes = {"/disk9/p1", "/disk0/p1"};
  ASSERT_EQ(FManager->rescanDevices(), resOK);
  EXPECT_EQ(disks(), (Ids{"/disk0", "/disk9"}));
  EXPECT_EQ(volumes(), (Ids{"/disk0/p1", "/disk9/p1"}));
  EXPECT_EQ(FManager->physicalDevice(0), disk0);
  EXPECT_EQ(FManager->findPhysicalDevice("/disk1"), nullptr);
  EXPECT_EQ(FManager->findLogicalDevice("/disk1/p2"), nullptr);
  EXPECT_EQ(FRegistry.FEntriesAlive, 4) << "entries of known devices must be deleted";

  FRegistry.FDisks.clear();
  ASSERT_EQ(FManager->rescanDevices(), resOK);
  EXPECT_EQ(FManager->physicalDeviceCount(), 0u);
  EXPECT_EQ(volumes(), (Ids{"/disk0/p1", "/disk9/p1"}));
}

TEST_F(DeviceManagerImplTest, PathListedTwiceGivesOneDeviceAndFailuresAreRetried) {
  FRegistry.FDisks = {"/disk0", "/disk0", "/bad", "/disk1"};
  FRegistry.FFailing = {"/bad"};
  ASSERT_EQ(FManager->rescanDevices(), resOK);
  EXPECT_EQ(disks(), (Ids{"/disk0", "/disk1"}));
  EXPECT_EQ(FRegistry.FEntriesAlive, 2);

  FRegistry.FFailing.clear();  // initialises this time: appended as new
  ASSERT_EQ(FManager->rescanDevices(), resOK);
  EXPECT_EQ(disks(), (Ids{"/disk0", "/disk1", "/bad"}));
}

TEST_F(DeviceManagerImplTest, LinksAreRebuiltForEveryDeviceAfterBothListsAreFinal) {
  FRegistry.FDisks = {"/disk0"};
  FRegistry.FVolumes = {"/disk0/p1"};
  ASSERT_EQ(FManager->rescanDevices(), resOK);
  FRegistry.FCalls.clear();
  FRegistry.FDisks = {"/disk0", "/disk1"};
  FRegistry.FVolumes = {"/disk0/p1", "/disk0/p2", "/disk1/p1"};
  ASSERT_EQ(FManager->rescanDevices(), resOK);
  EXPECT_EQ(FRegistry.FCalls, (Ids{"refreshMounts", "links /disk0", "links /disk1", "links /disk0/p1",
                                   "links /disk0/p2", "links /disk1/p1"}));
  // A volume that appeared on a known disk shows up in that disk's links.
  EXPECT_EQ(static_cast<FakeDisk*>(FManager->physicalDevice(0))->FLinks, (Ids{"/disk0/p1", "/disk0/p2"}));
}

TEST_F(DeviceManagerImplTest, RescanLogsEveryEntryAndTheTotals) {
  FRegistry.FDisks = {"/disk0"};
  FRegistry.FVolumes = {"/disk0/p1", "/disk0/p2"};
  // Known entries are taken out of the enumeration as they are met, so on the
  // second round every volume is logged at position 0.
  for (const char* secondVolumeIndex : {"1", "0"}) {
    TestKit::LogCapture log;
    EXPECT_EQ(FManager->rescanDevices(), ErrorCodes::resOK);
    const std::string self = "this=[DeviceManagerImpl:]: ";
    const std::string entry = "IOObject=[(anonymous namespace)::Entry: Path=";
    EXPECT_EQ(log.messages(), (Ids{
                                  self + "Scanning devices",
                                  self + "PhysicalDeviceIndex=0 " + entry + "/disk0]",
                                  self + "LogicalDeviceIndex=0 " + entry + "/disk0/p1]",
                                  self + "LogicalDeviceIndex=" + secondVolumeIndex + " " + entry + "/disk0/p2]",
                                  self + "Scanned devices, have 1 physical and 2 logical",
                              }));
    for (const auto& line : log.lines()) EXPECT_NE(line.find(" [rescanDevices] "), std::string::npos) << line;
  }
}

TEST_F(DeviceManagerImplTest, LookupsAnswerNullOutsideTheLists) {
  FRegistry.FDisks = {"/disk0"};
  FRegistry.FVolumes = {"/disk0/p1"};
  EXPECT_EQ(FManager->rescanDevices(), ErrorCodes::resOK);
  EXPECT_EQ(FManager->physicalDevice(1), nullptr);
  EXPECT_EQ(FManager->logicalDevice(1), nullptr);
  EXPECT_EQ(FManager->virtualDevice(0), nullptr);
  EXPECT_EQ(FManager->findPhysicalDevice(nullptr), nullptr);
  EXPECT_EQ(FManager->findLogicalDevice(nullptr), nullptr);
  EXPECT_EQ(FManager->findVirtualDevice(nullptr), nullptr);
  EXPECT_EQ(FManager->findPhysicalDevice("/disk0/p1"), nullptr);  // lists are kept apart
  EXPECT_EQ(FManager->findLogicalDevice("/DISK0/P1"), nullptr);   // byte for byte
}

TEST_F(DeviceManagerImplTest, MountPointsComeFromTheLatestMountTable) {
  FRegistry.FMounts["/dev/sdb1"] = {"/media/u/CARD", "/mnt/card"};
  std::vector<std::string> points{"stale"};
  FManager->getMountPoints("/dev/sdb1", points);
  EXPECT_EQ(points, (Ids{"/media/u/CARD", "/mnt/card"}));
  FManager->getMountPoints("/dev/sdb2", points);
  EXPECT_TRUE(points.empty());
}

TEST(DeviceManagerImagesTest, ImagesAreAddedFoundAndRemovedByNormalisedName) {
  TestKit::TempDir dir;
  const std::string image = dir.writeFile("card.img", std::vector<std::uint8_t>(1536, 0xE5));
  // A machine without disks, whatever this one has.
  Devices::OSX::MacIORegistry::ScopedRegistrySource noDisks(std::make_shared<Platform::TreeRegistrySource>());
  std::unique_ptr<Devices::DeviceManager, void (*)(Devices::DeviceManager*)> manager(
      Devices::OSX::createDeviceManager(), Devices::OSX::destroyDeviceManager);
  Devices::OSX::destroyDeviceManager(nullptr);

  ASSERT_EQ(manager->addVirtualDevice(image.c_str(), 0, 0, 512), resOK);
  const std::string doubled = dir.path() + "//card.img";
  EXPECT_EQ(manager->addVirtualDevice(doubled.c_str(), 0, 0, 512), resInvalidParameter);
  const std::string upper = dir.file("CARD.img");  // names compare case-sensitively
  EXPECT_EQ(manager->addVirtualDevice(upper.c_str(), 0, 0, 512), resOK);
  EXPECT_EQ(manager->virtualDeviceCount(), 2u);

  Devices::VirtualDevice* device = manager->findVirtualDevice(image.c_str());
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device, manager->virtualDevice(0));
  EXPECT_EQ(device->manager(), manager.get());
  EXPECT_EQ(device->deviceClass(), Devices::dcVirtual);
  EXPECT_TRUE(device->ready());
  EXPECT_EQ(device->blockCount(), 3u);
  EXPECT_FALSE(manager->virtualDevice(1)->ready());  // listed, though it does not exist

  // A rescan finds no disks or volumes here and leaves the images alone.
  EXPECT_EQ(manager->rescanDevices(), resOK);
  EXPECT_EQ(manager->physicalDeviceCount(), 0u);
  EXPECT_EQ(manager->virtualDeviceCount(), 2u);
  EXPECT_EQ(manager->virtualDevice(0), device);

  std::string backslashed = image;
  for (char& c : backslashed) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(manager->removeVirtualDevice(backslashed.c_str()), resOK);
  EXPECT_EQ(manager->removeVirtualDevice(image.c_str()), resNotFound);
  EXPECT_EQ(manager->virtualDeviceCount(), 1u);
  EXPECT_STREQ(manager->virtualDevice(0)->fileName(), upper.c_str());
  EXPECT_EQ(manager->removeVirtualDevice(nullptr), resNotFound);
}

}  // namespace

}  // namespace DeviceManagerImplTestFile

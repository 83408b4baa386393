#include "OSX/src/MacIOObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "Foundation/Log.h"
#include "OSX/src/MacIORegistrySource.h"
#include "linux/TreeRegistrySource.h"

namespace MacIOObjectTestFile {

namespace {

using Platform::RegistryTree;
using Platform::RegistryValue;
using Props = Platform::RegistryProperties;

Props usbIds(std::int64_t vendor, std::int64_t product) {
  return {{"idVendor", RegistryValue::makeInteger(vendor)}, {"idProduct", RegistryValue::makeInteger(product)}};
}

class MacIOObjectTest : public ::testing::Test {
 protected:
  MacIOObjectTest() {
    auto tree = std::make_shared<RegistryTree>();
    const std::size_t bus = tree->add(RegistryTree::kRoot, "bus", {"IOUSBHostDevice"}, usbIds(4660, 22136));
    const std::size_t hub = tree->add(bus, "hub", {"IOUSBHostDevice"}, usbIds(0, 0));
    const std::size_t device = tree->add(hub, "device", {"IOBlockStorageDevice"}, usbIds(1, 2));
    const std::size_t first = tree->add(device, "first", {"IOMedia"}, {{"Whole", RegistryValue::makeBool(true)}});
    tree->add(first, "inner", {"IOMedia"});
    tree->add(device, "client", {"IOMediaBSDClient"});
    const std::size_t vendorOnly = tree->add(RegistryTree::kRoot, "vendorOnly", {"IOService"},
                                             {{"idVendor", RegistryValue::makeInteger(4660)}});
    tree->add(vendorOnly, "below", {"IOService"});
    const std::size_t wide = tree->add(RegistryTree::kRoot, "wide", {"IOService"}, usbIds(65537, 70000));
    tree->add(wide, "below", {"IOService"});
    FSource = std::make_shared<Platform::TreeRegistrySource>(tree);
    FScope = std::make_unique<Devices::OSX::MacIORegistry::ScopedRegistrySource>(FSource);
  }

  std::unique_ptr<MacIO::MacIOObject> load(const std::string& path) {
    const Platform::RegistryHandle entry = FSource->entryFromPath(path);
    EXPECT_NE(entry, 0u) << path;
    auto object = std::make_unique<MacIO::MacIOObject>(entry);
    FSource->release(entry);
    return object;
  }

  std::shared_ptr<Platform::TreeRegistrySource> FSource;
  std::unique_ptr<Devices::OSX::MacIORegistry::ScopedRegistrySource> FScope;
};

TEST_F(MacIOObjectTest, SnapshotsTheSubtreeWithBackLinksAndReleasesEveryHandle) {
  const auto device = load("IOService:/bus/hub/device");
  EXPECT_EQ(device->getName(), "device");
  EXPECT_EQ(device->getClassName(), "IOBlockStorageDevice");
  EXPECT_EQ(device->getPath(), "IOService:/bus/hub/device");
  EXPECT_TRUE(device->root());
  ASSERT_EQ(device->count(), 2u);
  const MacIO::MacIOObject* first = device->at(0);
  EXPECT_EQ(first->getName(), "first");
  EXPECT_FALSE(first->root());
  EXPECT_EQ(first->parent(), device.get());
  EXPECT_TRUE(first->props().at("Whole").boolValue());
  ASSERT_EQ(first->count(), 1u);
  EXPECT_EQ(first->at(0)->parent(), first);
  EXPECT_EQ(first->at(0)->count(), 0u);
  EXPECT_EQ(device->at(1)->getClassName(), "IOMediaBSDClient");
  EXPECT_EQ(FSource->liveHandles(), 0u);
}

TEST_F(MacIOObjectTest, TakesUsbIdentifiersFromTheNearestAncestorThatHasThem) {
  struct Case {
    const char* FPath;
    std::uint16_t FVendor;
    std::uint16_t FProduct;
  };
  const Case cases[] = {
      // Its own identifiers (1, 2) do not count; the hub's zeros are passed.
      {"IOService:/bus/hub/device", 4660, 22136},
      // For what lies below it, the device's own identifiers are the nearest.
      {"IOService:/bus/hub/device/first/inner", 1, 2},
      // The bus carries identifiers itself but has no USB ancestor.
      {"IOService:/bus", 0, 0},
      {"IOService:/vendorOnly/below", 4660, 0},
      {"IOService:/wide/below", 1, 70000 & 0xFFFF},
  };
  for (const Case& c : cases) {
    const auto object = load(c.FPath);
    EXPECT_EQ(object->usbVID(), c.FVendor) << c.FPath;
    EXPECT_EQ(object->usbPID(), c.FProduct) << c.FPath;
  }
  const auto device = load("IOService:/bus/hub/device");
  EXPECT_EQ(device->at(0)->usbVID(), 1) << "each child of a snapshot climbs for itself";
  EXPECT_EQ(FSource->liveHandles(), 0u);
}

TEST_F(MacIOObjectTest, FindsByExactClassWithinTheDepthGiven) {
  const auto device = load("IOService:/bus/hub/device");
  EXPECT_EQ(device->findByClass("IOBlockStorageDevice", 0, false), device.get());
  EXPECT_EQ(device->findByClass("IOMedia", 0, false), nullptr) << "depth 0 looks at the object only";
  EXPECT_EQ(device->findByClass("IOMedia", 1, false), device->at(0));
  EXPECT_EQ(device->findByClass("IOMedia", -1, true), device->at(0)->at(0)) << "children first: the deepest match";
  EXPECT_EQ(device->findByClass("IOMediaBSDClient", -1, false), device->at(1));
  EXPECT_EQ(device->findByClass("IOService", -1, false), nullptr) << "no inheritance";
}

TEST_F(MacIOObjectTest, FromAPathAndFromNothing) {
  const MacIO::MacIOObject byPath(std::string("IOService:/wide"));
  EXPECT_EQ(byPath.getName(), "wide");
  EXPECT_EQ(byPath.count(), 1u);
  const MacIO::MacIOObject missing(std::string("IOService:/nowhere"));
  EXPECT_EQ(missing.getName(), "");
  EXPECT_EQ(missing.getPath(), "");
  EXPECT_TRUE(missing.props().empty());
  EXPECT_EQ(missing.count(), 0u);
  EXPECT_EQ(missing.usbVID(), 0);
  const MacIO::MacIOObject byId(std::string("ID:1"));
  EXPECT_EQ(byId.getPath(), "") << "the identifier form is not taken here";
  EXPECT_EQ(FSource->liveHandles(), 0u);
}

TEST_F(MacIOObjectTest, DumpsItsFieldsWithoutParentOrPath) {
  const auto object = load("IOService:/vendorOnly/below");
  std::ostringstream out;
  Log::ObjectLogger logger(out);
  Log::logValue(logger, *object);
  EXPECT_EQ(out.str(),
            "[MacIOObject: Name=below ClassName=IOService RetainCount=1 USBVID=4660 USBPID=0 Props=[(map:0)] "
            "Children=[(list:0)]]");
}

}  // namespace

}  // namespace MacIOObjectTestFile

#include "OSX/src/PhysicalDeviceImpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "BlockIO/BlockReader.h"
#include "Foundation/Log.h"
#include "OSX/src/MacIOObject.h"
#include "RegistryFixtures.h"
#include "TestKit/LogCapture.h"
#include "TestKit/TempDir.h"

namespace PhysicalDeviceImplTestFile {

namespace {

using DevicesTestKit::cardMedium;
using DevicesTestKit::cardReaderDevice;
using DevicesTestKit::OneDiskRegistry;
using DevicesTestKit::Props;
using DevicesTestKit::setProperty;
using Devices::OSX::PhysicalDeviceImpl;
using Platform::RegistryValue;

// The debug message of a line, without instance text and registry dumps.
std::vector<std::string> initializeMessages(const TestKit::LogCapture& capture) {
  std::vector<std::string> result;
  for (const std::string& line : capture.lines()) {
    if (line.find("[initialize]") == std::string::npos) continue;
    const std::size_t start = line.find("]: ", line.find("this=")) + 3;
    result.push_back(line.substr(start, line.find("FIOObject=", start) - start));
  }
  return result;
}

struct FailureCase {
  const char* FName;
  std::function<void(Props& device, Props& medium, bool& client)> FChange;
  const char* FMessage;
};

TEST(PhysicalDeviceImplTest, RefusesADiskWhosePropertiesAreMissingOrUnusable) {
  const RegistryValue zero = RegistryValue::makeInteger(0);
  const RegistryValue no = RegistryValue::makeBool(false);
  const FailureCase cases[] = {
      {"NoProtocol", [](Props& d, Props&, bool&) { setProperty(d, "Protocol Characteristics", nullptr); },
       "No Protocol Characteristics property. "},
      {"NoInterconnect",
       [](Props& d, Props&, bool&) { setProperty(d, "Physical Interconnect", nullptr, "Protocol Characteristics"); },
       "No Protocol Characteristics/Physical Interconnect property. "},
      {"NoCharacteristics", [](Props& d, Props&, bool&) { setProperty(d, "Device Characteristics", nullptr); },
       "No Device Characteristics property. "},
      {"NoProductName",
       [](Props& d, Props&, bool&) { setProperty(d, "Product Name", nullptr, "Device Characteristics"); },
       "No Device Characteristics/Product Name property. "},
      {"NoClient", [](Props&, Props&, bool& c) { c = false; }, "Can't find an IOMediaBSDClient child. "},
      {"NoBsdName", [](Props&, Props& m, bool&) { setProperty(m, "BSD Name", nullptr); },
       "Can't find a BSD Name property. "},
      {"NoBlockSize", [](Props&, Props& m, bool&) { setProperty(m, "Preferred Block Size", nullptr); },
       "Can't find a Preferred Block Size property. "},
      {"BlockSizeZero", [&](Props&, Props& m, bool&) { setProperty(m, "Preferred Block Size", &zero); },
       "Block Size is 0. "},
      {"NoSize", [](Props&, Props& m, bool&) { setProperty(m, "Size", nullptr); }, "Can't find a Size property. "},
      {"NoRemovable", [](Props&, Props& m, bool&) { setProperty(m, "Removable", nullptr); },
       "Can't find a Removable property. "},
      {"NoWhole", [](Props&, Props& m, bool&) { setProperty(m, "Whole", nullptr); }, "Can't find a Whole property. "},
      {"NotWhole", [&](Props&, Props& m, bool&) { setProperty(m, "Whole", &no); }, "Whole property isn't true. "},
      {"NoWritable", [](Props&, Props& m, bool&) { setProperty(m, "Writable", nullptr); },
       "Can't find a Writable property. "},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.FName);
    Props device = cardReaderDevice();
    Props medium = cardMedium();
    bool client = true;
    c.FChange(device, medium, client);
    OneDiskRegistry registry(device, medium, client);
    PhysicalDeviceImpl disk(nullptr, registry.loadDevice());
    TestKit::LogCapture capture;
    EXPECT_EQ(disk.initialize(), ErrorCodes::resInternalError);
    const auto messages = initializeMessages(capture);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), c.FMessage);
    EXPECT_FALSE(disk.ready());
  }
}

TEST(PhysicalDeviceImplTest, DescribesAUsableDisk) {
  TestKit::TempDir dir;
  OneDiskRegistry registry(cardReaderDevice(), cardMedium());
  PhysicalDeviceImpl disk(nullptr, registry.loadDevice(), dir.path());
  Utils::BlockReader* reader = nullptr;
  EXPECT_EQ(disk.createBlockReader(reader), ErrorCodes::resAccessDenied)
      << "nothing is read before the disk is initialised";
  EXPECT_EQ(reader, nullptr);
  ASSERT_EQ(disk.initialize(), ErrorCodes::resOK);
  EXPECT_STREQ(disk.identifier(), "IOService:/usb/sdb");
  EXPECT_STREQ(disk.propertyIdentifier(), "IOService:/usb/sdb");
  EXPECT_EQ(disk.uniquePath(), dir.path() + "/sdb");
  EXPECT_EQ(disk.deviceClass(), Devices::dcPhysical);
  EXPECT_EQ(disk.deviceType(), Devices::pdtRemovableDisk);
  EXPECT_EQ(disk.busType(), Devices::btUSB);
  EXPECT_STREQ(disk.hardwareVendor(), "Generic-");
  EXPECT_STREQ(disk.hardwareModel(), "SD/MMC");
  EXPECT_STREQ(disk.hardwareRevision(), "1.00");
  EXPECT_STREQ(disk.hardwareSerial(), "20060413092100000");
  EXPECT_STREQ(disk.mediaSerial(), "");
  EXPECT_EQ(disk.blockSize(), 512u);
  EXPECT_EQ(disk.blockCount(), 2048u);
  EXPECT_EQ(disk.optimalBlockCount(), 0u);
  EXPECT_FALSE(disk.readOnly());
  EXPECT_TRUE(disk.ready());
  EXPECT_TRUE(disk.mediaPresent());
  EXPECT_TRUE(disk.devicePresent());
  EXPECT_EQ(disk.portNumber(), 0);
  EXPECT_EQ(disk.usbVID(), 0x0bda);
  EXPECT_EQ(disk.usbPID(), 0x0158);
  EXPECT_EQ(disk.logicalDeviceCount(), 0u);
  EXPECT_EQ(disk.logicalDeviceId(0), nullptr);
  Utils::BlockWriter* writer = nullptr;
  EXPECT_EQ(disk.createBlockWriter(writer), ErrorCodes::resNotSupported);
  EXPECT_EQ(writer, nullptr);

  std::ostringstream dump;
  Log::ObjectLogger logger(dump);
  Log::logValue(logger, disk);
  EXPECT_NE(dump.str().find("OptimalBlockCount=0 DeviceType=pdtRemovableDisk HardwareVendor=Generic- "
                            "HardwareModel=SD/MMC HardwareSerial=20060413092100000 HardwareRevision=1.00 "
                            "MediaSerial= DevicePresent=1 MediaPresent=1 BusType=btUSB PortNumber=0 USBVID=3034 "
                            "USBPID=344]"),
            std::string::npos)
      << dump.str();
}

TEST(PhysicalDeviceImplTest, DerivesBusTypeDeviceTypeAndGeometry) {
  struct Case {
    const char* FInterconnect;
    bool FRemovable;
    const char* FOpticalKey;  // nullptr: none
    std::int64_t FSize;
    Devices::EBusType FBus;
    Devices::EPhysicalDeviceType FType;
    std::uint64_t FBlocks;
    bool FLogsBus;
  };
  const Case cases[] = {
      {"ATA", false, nullptr, 1024, Devices::btATAPI, Devices::pdtFixedDisk, 2, false},
      {"ATAPI", true, "CD Features", 1024, Devices::btATAPI, Devices::pdtCDDVD, 2, false},
      {"SATA", true, "DVD Features", 1024, Devices::btSATA, Devices::pdtCDDVD, 2, false},
      // Optical features alone do not make a fixed disk optical.
      {"SATA", false, "CD Features", 1024, Devices::btSATA, Devices::pdtFixedDisk, 2, false},
      {"FireWire", true, nullptr, 1024, Devices::btFireWire, Devices::pdtRemovableDisk, 2, false},
      {"SCSI Parallel", false, nullptr, 768, Devices::btSCSI, Devices::pdtFixedDisk, 1, false},
      {"Virtual Interface", false, nullptr, 512, Devices::btLoopback, Devices::pdtFixedDisk, 1, false},
      {"PCI-Express", false, nullptr, 512, Devices::btNVME, Devices::pdtFixedDisk, 1, false},
      {"PCI", false, nullptr, 512, Devices::btUnknown, Devices::pdtFixedDisk, 1, true},
      {"usb", true, nullptr, 512, Devices::btUnknown, Devices::pdtRemovableDisk, 1, true},
      {"Secure Digital", true, nullptr, 0, Devices::btOther, Devices::pdtRemovableDisk, 0, false},
      {"Virtio", false, nullptr, 512, Devices::btOther, Devices::pdtFixedDisk, 1, false},
      {"Device Mapper", false, nullptr, 512, Devices::btOther, Devices::pdtFixedDisk, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FInterconnect);
    Props device = cardReaderDevice();
    Props medium = cardMedium();
    const RegistryValue interconnect = RegistryValue::makeText(c.FInterconnect);
    setProperty(device, "Physical Interconnect", &interconnect, "Protocol Characteristics");
    const RegistryValue present = RegistryValue::makeInteger(0);
    if (c.FOpticalKey) setProperty(device, c.FOpticalKey, &present, "Device Characteristics");
    const RegistryValue removable = RegistryValue::makeBool(c.FRemovable);
    const RegistryValue size = RegistryValue::makeInteger(c.FSize);
    setProperty(medium, "Removable", &removable);
    setProperty(medium, "Size", &size);
    OneDiskRegistry registry(device, medium);
    PhysicalDeviceImpl disk(nullptr, registry.loadDevice());
    TestKit::LogCapture capture;
    ASSERT_EQ(disk.initialize(), ErrorCodes::resOK);
    EXPECT_EQ(disk.busType(), c.FBus);
    EXPECT_EQ(disk.deviceType(), c.FType);
    EXPECT_EQ(disk.blockCount(), c.FBlocks);
    const auto messages = initializeMessages(capture);
    const std::string logged = "Don't know the bus type for interconnect '" + std::string(c.FInterconnect) + "'. ";
    EXPECT_EQ(std::count(messages.begin(), messages.end(), logged), c.FLogsBus ? 1 : 0);
  }
}

TEST(PhysicalDeviceImplTest, OptionalTextsMayBeMissing) {
  Props device = cardReaderDevice();
  for (const char* key : {"Product Revision Level", "Vendor Name", "Serial Number"})
    setProperty(device, key, nullptr, "Device Characteristics");
  const RegistryValue readOnly = RegistryValue::makeBool(false);
  Props medium = cardMedium();
  setProperty(medium, "Writable", &readOnly);
  OneDiskRegistry registry(device, medium);
  PhysicalDeviceImpl disk(nullptr, registry.loadDevice());
  TestKit::LogCapture capture;
  ASSERT_EQ(disk.initialize(), ErrorCodes::resOK);
  EXPECT_STREQ(disk.hardwareRevision(), "");
  EXPECT_STREQ(disk.hardwareVendor(), "");
  EXPECT_STREQ(disk.hardwareSerial(), "");
  EXPECT_TRUE(disk.readOnly());
  const auto messages = initializeMessages(capture);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "No Device Characteristics/Product Revision Level property. "),
            1);
  EXPECT_EQ(messages.size(), 2u) << "the object itself, then the revision: vendor and serial are not logged";
}

}  // namespace

}  // namespace PhysicalDeviceImplTestFile

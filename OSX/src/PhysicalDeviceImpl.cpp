#include "OSX/src/PhysicalDeviceImpl.h"

#include <deque>

#include "BlockIO/LogicalDevice.h"
#include "BlockIO/RawNodeAccess.h"
#include "Foundation/Log.h"
#include "OSX/src/DeviceManagerImpl.h"
#include "OSX/src/MacIOObject.h"
#include "linux/PartitionNaming.h"

namespace Devices::OSX {

namespace {

// A debug line of initialize(): the message, the registry object and, once it
// is known, the medium below it; the device is the line's instance.
void noteInitialize(const PhysicalDeviceImpl& device, int lineNumber, const std::string& message,
                    const MacIO::MacIOObject& object, const MacIO::MacIOObject* media) {
  if (Log::globalLevel > Log::llDebug) return;
  Log::ObjectLogLine line("initialize", __FILE__, lineNumber, Log::llDebug);
  line.setLoggingInstance(device) << message << Log::ObjectLogLineLabel("FIOObject") << object;
  if (media != nullptr) line << Log::ObjectLogLineOptionalSpace() << Log::ObjectLogLineLabel("BSDClient") << *media;
}

// The first object of the tree below and including `top` whose
// "IOMatchCategory" is "IOMediaBSDClient", breadth first, so the whole
// medium's client comes before its partitions'; null when none.
const MacIO::MacIOObject* findBSDClient(const MacIO::MacIOObject* top) {
  if (top == nullptr) return nullptr;
  std::deque<const MacIO::MacIOObject*> queue{top};
  while (!queue.empty()) {
    const MacIO::MacIOObject* object = queue.front();
    queue.pop_front();
    const auto category = object->props().find("IOMatchCategory");
    if (category != object->props().end() && category->second.stringValue() == "IOMediaBSDClient") return object;
    for (std::size_t i = 0; i < object->count(); ++i) queue.push_back(object->at(static_cast<int>(i)));
  }
  return nullptr;
}

EBusType busTypeOf(const std::string& interconnect) {
  if (interconnect == "ATA" || interconnect == "ATAPI") return btATAPI;
  if (interconnect == "USB") return btUSB;
  if (interconnect == "FireWire") return btFireWire;
  if (interconnect == "SATA") return btSATA;
  if (interconnect.starts_with("SCSI")) return btSCSI;
  if (interconnect.starts_with("Virtual")) return btLoopback;
  if (interconnect == "PCI-Express") return btNVME;
  // Buses this platform names that are neither unknown nor a loopback: a
  // virtual machine's disk, a mapped volume, a card slot.
  if (interconnect == "Virtio" || interconnect == "Device Mapper" || interconnect == "Secure Digital") return btOther;
  return btUnknown;
}

}  // namespace

#define INIT_NOTE(message) noteInitialize(*this, __LINE__, (message), *FObject, media)
#define INIT_FAIL(message) (INIT_NOTE(message), ErrorCodes::resInternalError)

PhysicalDeviceImpl::PhysicalDeviceImpl(DeviceManagerImpl* manager, std::unique_ptr<MacIO::MacIOObject> object,
                                       std::string nodeDirectory)
    : FManager(manager),
      FObject(std::move(object)),
      FNodeDirectory(std::move(nodeDirectory)),
      FIdentifier(FObject ? FObject->getPath() : "") {
  clear();
}

PhysicalDeviceImpl::~PhysicalDeviceImpl() = default;

DeviceManager* PhysicalDeviceImpl::manager() const { return FManager; }

void PhysicalDeviceImpl::clear() {
  FDeviceType = pdtUnknown;
  FHardwareVendor.clear();
  FHardwareModel.clear();
  FHardwareSerial.clear();
  FHardwareRevision.clear();
  FMediaSerial.clear();
  FBusType = btUnknown;
  FLogicalDeviceIds.clear();
  FReadAccess = false;
  FWriteAccess = false;
  FReady = false;
  FReadOnly = true;
  FBlockSize = 0;
  FOptimalBlockCount = 0;
  FBlockCount = 0;
  FBSDName.clear();
  FUniquePath.clear();
}

ErrorCodes::EResult PhysicalDeviceImpl::initialize() {
  if (!FObject) return ErrorCodes::resInternalError;
  const MacIO::MacIOObject* media = nullptr;
  INIT_NOTE("");

  const auto& props = FObject->props();
  const auto protocol = props.find("Protocol Characteristics");
  if (protocol == props.end()) return INIT_FAIL("No Protocol Characteristics property. ");
  const auto interconnect = protocol->second.mapValue().find("Physical Interconnect");
  if (interconnect == protocol->second.mapValue().end())
    return INIT_FAIL("No Protocol Characteristics/Physical Interconnect property. ");
  const std::string interconnectText = interconnect->second.stringValue();

  const auto device = props.find("Device Characteristics");
  if (device == props.end()) return INIT_FAIL("No Device Characteristics property. ");
  const auto& characteristics = device->second.mapValue();
  const bool optical = characteristics.count("CD Features") != 0 || characteristics.count("DVD Features") != 0;
  const auto product = characteristics.find("Product Name");
  if (product == characteristics.end()) return INIT_FAIL("No Device Characteristics/Product Name property. ");
  FHardwareModel = product->second.stringValue();
  const auto revision = characteristics.find("Product Revision Level");
  if (revision == characteristics.end()) {
    INIT_NOTE("No Device Characteristics/Product Revision Level property. ");
    FHardwareRevision.clear();
  } else {
    FHardwareRevision = revision->second.stringValue();
  }
  if (const auto vendor = characteristics.find("Vendor Name"); vendor != characteristics.end())
    FHardwareVendor = vendor->second.stringValue();
  if (const auto serial = characteristics.find("Serial Number"); serial != characteristics.end())
    FHardwareSerial = serial->second.stringValue();

  FBusType = busTypeOf(interconnectText);
  if (FBusType == btUnknown) {
    const std::string message = "Don't know the bus type for interconnect '" + interconnectText + "'. ";
    INIT_NOTE(message);
  }

  const MacIO::MacIOObject* client = findBSDClient(FObject.get());
  if (client == nullptr || client->parent() == nullptr) return INIT_FAIL("Can't find an IOMediaBSDClient child. ");
  media = client->parent();
  const auto& mediaProps = media->props();

  const auto bsdName = mediaProps.find("BSD Name");
  // An empty name would make the node /dev/ itself.
  if (bsdName == mediaProps.end() || bsdName->second.stringValue().empty())
    return INIT_FAIL("Can't find a BSD Name property. ");
  FBSDName = bsdName->second.stringValue();

  const auto blockSize = mediaProps.find("Preferred Block Size");
  if (blockSize == mediaProps.end()) return INIT_FAIL("Can't find a Preferred Block Size property. ");
  FBlockSize = static_cast<std::uint32_t>(blockSize->second.intValue() & 0xFFFFFFFF);
  if (FBlockSize == 0) return INIT_FAIL("Block Size is 0. ");

  const auto size = mediaProps.find("Size");
  if (size == mediaProps.end()) return INIT_FAIL("Can't find a Size property. ");
  const std::int64_t bytes = size->second.intValue();
  FBlockCount = bytes > 0 ? static_cast<std::uint64_t>(bytes) / FBlockSize : 0;

  const auto removable = mediaProps.find("Removable");
  if (removable == mediaProps.end()) return INIT_FAIL("Can't find a Removable property. ");
  const auto whole = mediaProps.find("Whole");
  if (whole == mediaProps.end()) return INIT_FAIL("Can't find a Whole property. ");
  if (!whole->second.boolValue()) return INIT_FAIL("Whole property isn't true. ");
  const auto writable = mediaProps.find("Writable");
  if (writable == mediaProps.end()) return INIT_FAIL("Can't find a Writable property. ");

  FReady = true;
  FReadOnly = !writable->second.boolValue();
  FUniquePath = FNodeDirectory + "/" + FBSDName;
  if (!removable->second.boolValue()) FDeviceType = pdtFixedDisk;
  else FDeviceType = optical ? pdtCDDVD : pdtRemovableDisk;

  refresh();
  return ErrorCodes::resOK;
}

void PhysicalDeviceImpl::refresh() { RawNodeAccess::refresh(*this, FReadAccess, FWriteAccess); }

ErrorCodes::EResult PhysicalDeviceImpl::createBlockReader(Utils::BlockReader*& reader) {
  return RawNodeAccess::createBlockReader(*this, FReadAccess, reader);
}

ErrorCodes::EResult PhysicalDeviceImpl::createBlockWriter(Utils::BlockWriter*&) { return ErrorCodes::resNotSupported; }

const char* PhysicalDeviceImpl::logicalDeviceId(std::uint32_t index) const {
  return index < FLogicalDeviceIds.size() ? FLogicalDeviceIds[index].c_str() : nullptr;
}

std::uint16_t PhysicalDeviceImpl::usbVID() const { return FObject ? FObject->usbVID() : 0; }

std::uint16_t PhysicalDeviceImpl::usbPID() const { return FObject ? FObject->usbPID() : 0; }

void PhysicalDeviceImpl::updateLogicalDevices() {
  FLogicalDeviceIds.clear();
  if (FManager == nullptr || FUniquePath.empty()) return;
  for (std::uint32_t i = 0; i < FManager->logicalDeviceCount(); ++i) {
    const LogicalDevice* volume = FManager->logicalDevice(i);
    // /dev/sdb holds /dev/sdb and /dev/sdb1, not /dev/sdba1; /dev/loop1 holds
    // /dev/loop1p1, not /dev/loop10.
    if (Platform::isDiskOrPartitionOf(volume->uniquePath(), FUniquePath))
      FLogicalDeviceIds.push_back(volume->identifier());
  }
}

bool PhysicalDeviceImpl::isFileOnDevice(const char* path) const {
  for (std::uint32_t i = 0; FManager != nullptr && i < logicalDeviceCount(); ++i) {
    const LogicalDevice* volume = FManager->findLogicalDevice(logicalDeviceId(i));
    if (volume != nullptr && volume->isFileOnDevice(path)) return true;
  }
  return false;
}

#undef INIT_FAIL
#undef INIT_NOTE

}  // namespace Devices::OSX

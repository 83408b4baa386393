#include "linux/SysfsRegistry.h"

#include <map>
#include <stdexcept>

namespace Platform {

namespace {

using V = RegistryValue;

const std::vector<std::string> kUsbClasses{"IOUSBHostDevice", "IOUSBDevice", "IOService"};
const std::vector<std::string> kDeviceClasses{"IOBlockStorageDevice", "IOService"};
const std::vector<std::string> kDriverClasses{"IOBlockStorageDriver", "IOService"};
const std::vector<std::string> kMediaClasses{"IOMedia", "IOStorage", "IOService"};
const std::vector<std::string> kClientClasses{"IOMediaBSDClient", "IOService"};

void addText(RegistryProperties& props, const char* key, const std::string& value) {
  if (!value.empty()) props.emplace_back(key, V::makeText(value));
}

RegistryProperties usbProperties(const UsbDeviceInfo& usb) {
  RegistryProperties props;
  props.emplace_back("idVendor", V::makeInteger(usb.vendorId));
  props.emplace_back("idProduct", V::makeInteger(usb.productId));
  addText(props, "USB Vendor Name", usb.manufacturer);
  addText(props, "USB Product Name", usb.product);
  addText(props, "USB Serial Number", usb.serial);
  return props;
}

RegistryProperties deviceProperties(const BlockDiskInfo& disk) {
  RegistryProperties characteristics;
  addText(characteristics, "Vendor Name", disk.vendor);
  addText(characteristics, "Product Name", disk.model);
  addText(characteristics, "Product Revision Level", disk.revision);
  addText(characteristics, "Serial Number", disk.serial);
  // Only the presence of the key marks an optical drive.
  if (disk.optical) characteristics.emplace_back("CD Features", V::makeInteger(0));
  RegistryProperties protocol;
  protocol.emplace_back("Physical Interconnect", V::makeText(disk.interconnect));
  protocol.emplace_back("Physical Interconnect Location", V::makeText(disk.usb ? "External" : "Internal"));
  RegistryProperties props;
  props.emplace_back("Device Characteristics", V::makeDictionary(std::move(characteristics)));
  props.emplace_back("Protocol Characteristics", V::makeDictionary(std::move(protocol)));
  return props;
}

RegistryProperties mediaProperties(const BlockDiskInfo& disk, const std::string& node, unsigned major,
                                   unsigned minor, std::uint64_t size, bool whole, bool leaf, bool readOnly) {
  RegistryProperties props;
  props.emplace_back("BSD Name", V::makeText(node));
  props.emplace_back("BSD Major", V::makeInteger(major));
  props.emplace_back("BSD Minor", V::makeInteger(minor));
  props.emplace_back("Whole", V::makeBool(whole));
  props.emplace_back("Leaf", V::makeBool(leaf));
  props.emplace_back("Size", V::makeInteger(static_cast<std::int64_t>(size)));
  props.emplace_back("Preferred Block Size", V::makeInteger(disk.logicalBlockSize));
  props.emplace_back("Writable", V::makeBool(!readOnly));
  props.emplace_back("Removable", V::makeBool(disk.removable));
  return props;
}

void addLabel(RegistryProperties& props, const std::string& label) { addText(props, "Volume Label", label); }

void addClient(RegistryTree& tree, std::size_t media) {
  RegistryProperties props;
  props.emplace_back("IOMatchCategory", V::makeText("IOMediaBSDClient"));
  tree.add(media, "IOMediaBSDClient", kClientClasses, std::move(props));
}

void addDisk(RegistryTree& tree, const BlockDiskInfo& disk, std::map<std::string, std::size_t>& usbEntries) {
  std::size_t parent = RegistryTree::kRoot;
  if (disk.usb) {
    // The slots of one card reader share its USB device.
    auto found = usbEntries.find(disk.usb->name);
    if (found == usbEntries.end()) {
      const std::size_t usb = tree.add(RegistryTree::kRoot, disk.usb->name, kUsbClasses, usbProperties(*disk.usb));
      found = usbEntries.emplace(disk.usb->name, usb).first;
    }
    parent = found->second;
  }
  // A medium that can change under the same name (a card in a reader, a disc,
  // an image attached to a loop device) makes a disk of its own, so that a
  // rescan does not keep the old medium's size; fixed disks keep their name.
  std::string name = disk.kernelName;
  if (disk.diskSequence != 0 && (disk.removable || disk.interconnect == "Virtual Interface"))
    name += "@" + std::to_string(disk.diskSequence);
  const std::size_t device = tree.add(parent, name, kDeviceClasses, deviceProperties(disk));
  const std::size_t driver = tree.add(device, "IOBlockStorageDriver", kDriverClasses);
  RegistryProperties wholeProps = mediaProperties(disk, disk.nodeName, disk.major, disk.minor, disk.sizeBytes, true,
                                                 disk.partitions.empty(), disk.readOnly);
  if (disk.partitions.empty()) addLabel(wholeProps, disk.label);
  const std::size_t whole = tree.add(driver, disk.kernelName, kMediaClasses, std::move(wholeProps));
  addClient(tree, whole);
  for (const BlockPartitionInfo& part : disk.partitions) {
    RegistryProperties props = mediaProperties(disk, part.nodeName, part.major, part.minor, part.sizeBytes, false,
                                               true, disk.readOnly || part.readOnly);
    props.emplace_back("Partition ID", V::makeInteger(part.number));
    props.emplace_back("Base", V::makeInteger(static_cast<std::int64_t>(part.startBytes)));
    addLabel(props, part.label);
    const std::size_t media = tree.add(whole, part.kernelName, kMediaClasses, std::move(props));
    addClient(tree, media);
  }
}

}  // namespace

std::shared_ptr<RegistryTree> buildRegistryTree(const std::vector<BlockDiskInfo>& disks) {
  auto tree = std::make_shared<RegistryTree>();
  std::map<std::string, std::size_t> usbEntries;
  for (const BlockDiskInfo& disk : disks) {
    try {
      addDisk(*tree, disk, usbEntries);
    } catch (const std::exception&) {
      // A name that would repeat a path (sysfs never lists one twice): the
      // rest of that disk is left out.
    }
  }
  return tree;
}

void readVolumeLabels(std::vector<BlockDiskInfo>& disks, const VolumeLabelSources& sources) {
  if (sources.udevDataRoot.empty() && sources.nodeRoot.empty()) return;
  for (BlockDiskInfo& disk : disks) {
    if (disk.partitions.empty())
      disk.label = readVolumeLabel(sources, disk.major, disk.minor, disk.nodeName).value_or("");
    for (BlockPartitionInfo& part : disk.partitions)
      part.label = readVolumeLabel(sources, part.major, part.minor, part.nodeName).value_or("");
  }
}

SysfsRegistry::SysfsRegistry(std::string sysRoot, std::optional<VolumeLabelSources> labels)
    : FSysRoot(std::move(sysRoot)) {
  if (labels)
    FLabels = *labels;
  else if (FSysRoot == "/sys")
    FLabels = {"/run/udev/data", "/dev"};
  reload();
}

void SysfsRegistry::reload() {
  std::vector<BlockDiskInfo> disks = readBlockDisks(FSysRoot);
  readVolumeLabels(disks, FLabels);
  setTree(buildRegistryTree(disks));
}

}  // namespace Platform

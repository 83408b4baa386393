#include "RegistryFixtures.h"

#include <algorithm>

namespace DevicesTestKit {

using Platform::RegistryTree;
using Platform::RegistryValue;

void setProperty(Props& props, const std::string& key, const RegistryValue* value, const std::string& dictionary) {
  if (!dictionary.empty()) {
    for (auto& [name, nested] : props)
      if (name == dictionary) setProperty(nested.entries, key, value);
    return;
  }
  std::erase_if(props, [&](const auto& entry) { return entry.first == key; });
  if (value != nullptr) props.emplace_back(key, *value);
}

Props cardReaderDevice() {
  return {
      {"Protocol Characteristics",
       RegistryValue::makeDictionary({{"Physical Interconnect", RegistryValue::makeText("USB")}})},
      {"Device Characteristics",
       RegistryValue::makeDictionary({{"Vendor Name", RegistryValue::makeText("Generic-")},
                                      {"Product Name", RegistryValue::makeText("SD/MMC")},
                                      {"Product Revision Level", RegistryValue::makeText("1.00")},
                                      {"Serial Number", RegistryValue::makeText("20060413092100000")}})},
  };
}

Props cardMedium() {
  return {
      {"BSD Name", RegistryValue::makeText("sdb")},   {"Whole", RegistryValue::makeBool(true)},
      {"Leaf", RegistryValue::makeBool(true)},        {"Size", RegistryValue::makeInteger(2048 * 512)},
      {"Preferred Block Size", RegistryValue::makeInteger(512)},
      {"Writable", RegistryValue::makeBool(true)},    {"Removable", RegistryValue::makeBool(true)},
  };
}

namespace {

std::shared_ptr<Platform::TreeRegistrySource> oneDisk(const Props& device, const Props& medium, bool withClient) {
  auto tree = std::make_shared<RegistryTree>();
  const std::size_t usb = tree->add(RegistryTree::kRoot, "usb", {"IOUSBHostDevice"},
                                    {{"idVendor", RegistryValue::makeInteger(0x0bda)},
                                     {"idProduct", RegistryValue::makeInteger(0x0158)}});
  const std::size_t disk = tree->add(usb, "sdb", {"IOBlockStorageDevice"}, device);
  const std::size_t driver = tree->add(disk, "driver", {"IOBlockStorageDriver"});
  const std::size_t media = tree->add(driver, "sdb", {"IOMedia"}, medium);
  if (withClient)
    tree->add(media, "IOMediaBSDClient", {"IOMediaBSDClient"},
              {{"IOMatchCategory", RegistryValue::makeText("IOMediaBSDClient")}});
  return std::make_shared<Platform::TreeRegistrySource>(tree);
}

}  // namespace

OneDiskRegistry::OneDiskRegistry(const Props& device, const Props& medium, bool withClient)
    : FSource(oneDisk(device, medium, withClient)), FScope(FSource) {}

std::unique_ptr<MacIO::MacIOObject> OneDiskRegistry::load(const std::string& path) const {
  return std::make_unique<MacIO::MacIOObject>(path);
}

}  // namespace DevicesTestKit

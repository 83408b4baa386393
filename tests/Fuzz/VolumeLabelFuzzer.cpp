// The volume label read from a volume's first sectors (FAT boot sector, ext
// superblock): any bytes, any length, give a label or nothing.

#include "Fuzz/FuzzKit.h"
#include "linux/VolumeLabels.h"

#include <span>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto label = Platform::labelFromHead(std::span<const std::uint8_t>(data, size));
  if (label && (label->empty() || label->size() > 16)) __builtin_trap();
  return 0;
}

// One LZNT1 compression unit: the input decoded into 64 KiB (the unit of 16
// clusters of 4 KiB) and into a short buffer; what is produced must fit.

#include "FileSystems/Ntfs/Lznt1.h"
#include "Fuzz/FuzzKit.h"

#include <vector>

using namespace FileSystems;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (std::size_t room : {std::size_t{65536}, std::size_t{5000}}) {
    std::vector<std::uint8_t> out(room);
    std::size_t produced = 0;
    (void)decodeLznt1Unit(std::span<const std::uint8_t>(data, size), out, produced);
    if (produced > out.size()) __builtin_trap();
  }
  return 0;
}

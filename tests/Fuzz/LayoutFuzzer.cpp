// The layout analysis over the input as a device of 512-byte sectors: the
// targeted search (partition tables and boot sectors, EBR chains included)
// and the full scan with its reconstruction of lost file systems; NTFS is
// asked for too (boot sectors, $MFT's first record where both are lost).

#include "FileSystems/LayoutAnalyzer.h"
#include "Fuzz/FuzzKit.h"

#include <sstream>

using namespace FileSystems;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Utils::MemoryDataView view(FuzzKit::bytes(data, size), 512, 4096);
  for (std::uint64_t mode : {1u, 2u}) {
    LayoutAnalyzer analyzer(&view);
    analyzer.setOption(laoMode, mode);
    analyzer.setOption(laoInitialSectors, mode == 2 ? 0 : 4096);
    analyzer.setOption(laoSectorsAfterFileSystem, mode == 2 ? 0 : 4096);
    analyzer.setOption(laoNTFSBootSector, 1);
    if (analyzer.prepare() != ErrorCodes::resOK) __builtin_trap();
    // Each step moves at least one sector on: more steps than sectors is a hang.
    std::uint64_t steps = 0;
    while (analyzer.state() == lasRunning) {
      if (analyzer.step() != ErrorCodes::resOK || ++steps > analyzer.endProgress() + 16) __builtin_trap();
    }
    std::ostringstream shown;
    for (unsigned i = 0; i < analyzer.fileSystemCount(); ++i) shown << analyzer.fileSystemInfo(i);
  }
  return 0;
}

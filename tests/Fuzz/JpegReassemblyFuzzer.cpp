// JPEG reassembly: the assembler over the input from offset 0 (marker table,
// scan decoding and the gap search), with 1-byte and 512-byte blocks; a
// layout it answers must lie inside the data. A short longest gap keeps
// each input quick.

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/Jpeg/Impl/JpegAssembler.h"
#include "Defragmenter/Jpeg/Impl/JpegFile.h"
#include "Fuzz/FuzzKit.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = FuzzKit::bytes(data, size);
  for (const std::uint32_t blockSize : {1u, 512u}) {
    Utils::MemoryDataView view(input, blockSize);
    ContentRecognition::Jpeg::JpegAssembler assembler(view, ContentRecognition::DefragBlockSize());
    assembler.setMaxGapLength(4 * 16384);
    try {
      const auto file = assembler.assembleFile(0);
      if (file && file->layout().sourceEnd() > size) std::abort();
    } catch (const Utils::DataAccessError&) {
    }
  }
  return 0;
}

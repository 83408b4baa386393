// QuickTime reassembly: the content analyzer over the input from offset 0
// (head and tail atoms, the five strategies, the sample checks and the gap
// search), with 1-byte and 512-byte blocks, at the default reassembly unit
// and at units of 512 bytes, where a small input holds the eight turns a
// layout by turns needs. assembleFile answers 0, 1 or 2 and never throws;
// an exact layout lies inside the data. A short longest gap keeps each
// input quick.

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/QuickTime/DefragContentAnalyzerQuickTime.h"
#include "Fuzz/FuzzKit.h"

#include <cstdlib>
#include <utility>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = FuzzKit::bytes(data, size);
  const std::pair<std::uint32_t, ContentRecognition::DefragBlockSize> runs[] = {
      {1u, ContentRecognition::DefragBlockSize()},
      {512u, ContentRecognition::DefragBlockSize()},
      {512u, ContentRecognition::DefragBlockSize(512)}};
  for (const auto& [blockSize, unit] : runs) {
    Utils::MemoryDataView view(input, blockSize);
    ContentRecognition::QuickTime::DefragContentAnalyzerQuickTime analyzer(view, 0, 4 * 16384, unit);
    const std::uint8_t result = analyzer.assembleFile();
    if (result > 2) std::abort();
    if (result == 0 && analyzer.layout().sourceEnd() > view.byteSize()) std::abort();
  }
  return 0;
}

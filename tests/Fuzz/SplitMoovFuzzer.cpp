// A moov split across clusters: the split reader over the input from each
// top-level moov it holds (and from offset 0), at 512-byte and 4 KiB units
// with 1-byte and 512-byte blocks; whatever it answers must be the atom's
// size in bytes and a span inside the data, with gaps that fit it. Seeds:
// the movies under tests/fixtures (cut on a unit grid and interleaved, the
// bytes look like those of a card written by turns).

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/QuickTime/Impl/SplitAtomReader.h"
#include "Fuzz/FuzzKit.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ContentRecognition::QuickTime;
  const auto input = FuzzKit::bytes(data, size);
  // Every "moov" type in the first 64 KiB, and offset 0.
  std::vector<std::uint64_t> starts{0};
  for (std::size_t at = 4; at + 4 <= size && at < 65536 && starts.size() < 8; ++at)
    if (std::memcmp(data + at, "moov", 4) == 0) starts.push_back(at - 4);
  for (const std::uint32_t unit : {512u, 4096u}) {
    for (const std::uint32_t blockSize : {1u, 512u}) {
      Utils::MemoryDataView view(input, blockSize);
      for (const std::uint64_t start : starts) {
        SplitAtomReader reader(view, 0, unit, 8 * unit);
        const auto split = reader.read(start);
        if (reader.walks() > 2 * SplitAtomReader::kMaxWalks + 1) std::abort();
        if (!split) continue;
        const auto& section = split->FSection;
        if (section.sourceBegin() != start || section.sourceEnd() > view.byteSize()) std::abort();
        if (split->FBytes.size() != section.logicalLength()) std::abort();
        if (section.sourceEnd() - section.sourceBegin() != section.logicalLength() + section.definedGapSum())
          std::abort();
      }
    }
  }
  return 0;
}

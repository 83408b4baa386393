// HEVC frame check of movie reassembly: the input is a decoder
// configuration (hvcC payload) behind its 2-byte big-endian length, then one
// sample. The setup is read from the configuration, the sample is walked in
// memory with it (payloads too) and through a view with the check's
// defaults, with 1-byte and 512-byte blocks. Whatever the memory walk with
// the defaults accepts, the view's check (headers only) accepts too.

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/QuickTime/Impl/VideoFrameParserHevc.h"
#include "Fuzz/FuzzKit.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ContentRecognition::QuickTime;
  if (size < 2) return 0;
  const std::size_t configurationLength = std::min<std::size_t>(std::size_t{data[0]} << 8 | data[1], size - 2);
  const std::vector<std::uint8_t> configuration(data + 2, data + 2 + configurationLength);
  const std::vector<std::uint8_t> sample(data + 2 + configurationLength, data + size);
  const HevcSetup setup = readHevcSetup(configuration);
  if (setup.LengthSize != 1 && setup.LengthSize != 2 && setup.LengthSize != 4) std::abort();
  (void)hevcUnitsWellFormed(setup, sample.data(), sample.size());
  const bool plain = hevcUnitsWellFormed(HevcSetup{}, sample.data(), sample.size());
  for (const std::uint32_t blockSize : {1u, 512u}) {
    Utils::MemoryDataView view(sample, blockSize);
    VideoFrameParserHevc parser(view);
    std::uint32_t score = 0;
    const bool viewed = parser.examineFrame({0, static_cast<std::uint32_t>(sample.size()), 0, 0, 0}, &score);
    if (plain && !viewed) std::abort();
  }
  return 0;
}

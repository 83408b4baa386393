// AV1 frame check of movie reassembly: the input is a decoder configuration
// (av1C payload) behind its 2-byte big-endian length, then one sample. The
// sequence header is taken from the configuration, the sample is walked in
// memory with it and without it, and through a view with 1-byte and
// 512-byte blocks: the view's check answers as the memory walk without it.

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/QuickTime/Impl/VideoFrameParserAv1.h"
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
  const std::vector<std::uint8_t> header = av1ConfigSequenceHeader(configuration);
  if (header.size() > configuration.size()) std::abort();
  (void)av1ObusWellFormed(header, sample.data(), sample.size(), nullptr);
  const bool plain = av1ObusWellFormed({}, sample.data(), sample.size(), nullptr);
  for (const std::uint32_t blockSize : {1u, 512u}) {
    Utils::MemoryDataView view(sample, blockSize);
    VideoFrameParserAv1 parser(view);
    if (parser.examineFrame({0, static_cast<std::uint32_t>(sample.size()), 0, 0, 0}, nullptr) != plain) std::abort();
  }
  return 0;
}

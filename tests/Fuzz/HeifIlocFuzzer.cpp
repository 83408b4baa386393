// HEIF item locations: the meta atom's item table over the input (as the
// atom whole, and from the atom behind an ftyp), then the HEIF reassembly
// from offset 0 at 4 KiB and 32 KiB units, with 1-byte and 512-byte blocks;
// a layout it answers must lie inside the data. A short longest gap keeps
// each input quick. Seeds: the HEIC and AVIF files under tests/fixtures/heif.

#include "BlockIO/DataAccessError.h"
#include "BlockIO/ExtentList.h"
#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/Heif/DefragContentAnalyzerHeif.h"
#include "Defragmenter/Heif/HeifItems.h"
#include "Fuzz/FuzzKit.h"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ContentRecognition;
  const std::span<const std::uint8_t> whole(data, size);
  const Heif::HeifMeta meta = Heif::parseHeifMeta(whole);
  if (meta.result == Heif::EHeifMeta::Ok && meta.items.size() > Heif::kMaxHeifItems) std::abort();
  // The atom behind an ftyp, as a file lays it.
  if (size >= 8) {
    const std::size_t ftyp =
        std::size_t{data[0]} << 24 | std::size_t{data[1]} << 16 | std::size_t{data[2]} << 8 | data[3];
    if (ftyp >= 8 && ftyp < size) (void)Heif::parseHeifMeta(whole.subspan(ftyp));
  }
  const auto input = FuzzKit::bytes(data, size);
  for (const std::uint32_t unit : {4096u, 32768u}) {
    for (const std::uint32_t blockSize : {1u, 512u}) {
      Utils::MemoryDataView view(input, blockSize);
      Heif::DefragContentAnalyzerHeif analyzer(view, 0, 4 * 32768, DefragBlockSize(unit));
      const std::uint8_t result = analyzer.assembleFile();
      if (result > 2) std::abort();
      if (result == 0) {
        Utils::ExtentList extents;
        analyzer.layout().extents(0, extents);
        for (const Utils::Extent& extent : extents)
          if (extent.end() > view.byteSize()) std::abort();
      }
    }
  }
  return 0;
}

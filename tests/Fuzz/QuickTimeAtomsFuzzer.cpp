// QuickTime reassembly, the atom and track layers: the input's top-level
// atoms one after the other as the reassembly reads them (the header tests,
// then the atom tree of every container) into a logical file, whose tracks
// and samples are then collected; with 1-byte and 512-byte blocks.

#include "Defragmenter/QuickTime/Impl/AtomInformation.h"
#include "Defragmenter/QuickTime/Impl/AtomTypes.h"
#include "Defragmenter/QuickTime/Impl/LogicalFile.h"
#include "Fuzz/FuzzKit.h"

#include <memory>
#include <stdexcept>

using namespace ContentRecognition::QuickTime;

namespace {

void walk(Utils::DataView& view, std::uint64_t size, ContentRecognition::QuickTime::LogicalFile& file) {
  std::uint64_t position = 0;
  while (position < size) {
    const Atom64 header = readAtomHeader(view, position);
    const bool topLevel = isValidTopLevelAtom(header, position, size);
    const std::uint64_t length = atomSize(header);
    if (length < atomHeaderLength(header) || length > size - position) return;
    auto atom = std::make_shared<AtomInformation>(view, position, position);
    atom->setVerboseDebug(true);
    if (topLevel || isContainerAtomType(atom->type())) atom->parseChildren();
    file.insertChildAtom(atom);
    position += length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = FuzzKit::bytes(data, size);
  for (const std::uint32_t blockSize : {1u, 512u}) {
    Utils::MemoryDataView view(input, blockSize);
    LogicalFile file(view);
    file.setVerboseDebug(true);
    try {
      walk(view, view.byteSize(), file);
      file.createSampleCollection();
    } catch (const Utils::DataAccessError&) {
    } catch (const std::out_of_range&) {
      // A sample-to-chunk run from chunk 0: the analyzer ends the attempt.
    }
  }
  return 0;
}

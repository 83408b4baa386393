// QuickTime reassembly, the atom layer: the input's top-level atoms one
// after the other as the reassembly reads them (the header tests, then the
// atom tree of every container), with 1-byte and 512-byte blocks.

#include "Defragmenter/QuickTime/Impl/AtomInformation.h"
#include "Defragmenter/QuickTime/Impl/AtomTypes.h"
#include "Fuzz/FuzzKit.h"

#include <memory>

using namespace ContentRecognition::QuickTime;

namespace {

void walk(Utils::DataView& view, std::uint64_t size) {
  std::uint64_t position = 0;
  while (position < size) {
    const Atom64 header = readAtomHeader(view, position);
    const bool topLevel = isValidTopLevelAtom(header, position, size);
    const std::uint64_t length = atomSize(header);
    if (length < atomHeaderLength(header) || length > size - position) return;
    auto atom = std::make_shared<AtomInformation>(view, position, position);
    atom->setVerboseDebug(true);
    if (topLevel || isContainerAtomType(atom->type())) atom->parseChildren();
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
    try {
      walk(view, view.byteSize());
    } catch (const Utils::DataAccessError&) {
    }
  }
  return 0;
}

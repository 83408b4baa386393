// QuickTime reassembly, the atom, track and sample layers: the input's
// top-level atoms one after the other as the reassembly reads them (the
// header tests, then the atom tree of every container) into a logical file,
// whose tracks and samples are then collected; with 1-byte and 512-byte
// blocks. The samples are then validated with the frame parsers where the
// first mdat lies, and the mdat is rebuilt by the gap search, with an
// unknown and with a known end.

#include "Defragmenter/DefragContentAnalyzer.h"
#include "Defragmenter/FileLayoutSection.h"
#include "Defragmenter/QuickTime/Impl/AtomInformation.h"
#include "Defragmenter/QuickTime/Impl/AtomTypes.h"
#include "Defragmenter/QuickTime/Impl/LogicalFile.h"
#include "Defragmenter/QuickTime/Impl/SampleAnalyzer.h"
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
    // A refused child list keeps the children read so far: the walk goes on.
    if (topLevel || isContainerAtomType(atom->type())) (void)atom->parseChildren();
    file.insertChildAtom(atom);
    position += length;
  }
}

// The reassembly analyzer the sample analysis reads through; a short
// longest gap keeps each input quick.
class FuzzAnalyzer : public ContentRecognition::DefragContentAnalyzer {
 public:
  explicit FuzzAnalyzer(Utils::DataView& view)
      : DefragContentAnalyzer(view, 0, 4 * 16384, ContentRecognition::DefragBlockSize()) {}
  std::uint8_t assembleFile() override { return 2; }
  FileInf::EFileType fileType() const override { return FileInf::ftUnknown; }
};

void analyseSamples(Utils::DataView& view, const std::shared_ptr<LogicalFile>& file) {
  const auto mdat = file->findUniqueAtomOfType(qtType("mdat"));
  if (!mdat) return;
  FuzzAnalyzer analyzer(view);
  SampleAnalyzer samples(analyzer, file, true);
  const std::uint64_t at = mdat->section().sourceBegin();
  const std::uint64_t size = mdat->section().logicalLength();
  std::uint32_t leading = 0;
  samples.validateSamples(at, size, at, leading);
  auto open = ContentRecognition::FileLayoutSection::createWithUnknownSourceEnd(at, at, size);
  // Only a crash or a hang matters here, not whether the mdat was placed.
  (void)samples.defragmentMdat(open);
  auto closed = ContentRecognition::FileLayoutSection::createWithGaps(at, analyzer.byteSize(), at, size);
  (void)samples.defragmentMdat(closed);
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
    const auto file = std::make_shared<LogicalFile>(view);
    file->setVerboseDebug(true);
    try {
      walk(view, view.byteSize(), *file);
      if (file->createSampleCollection()) analyseSamples(view, file);
    } catch (const Utils::DataAccessError&) {
    } catch (const std::out_of_range&) {
      // A sample-to-chunk run from chunk 0: the analyzer ends the attempt.
    }
  }
  return 0;
}

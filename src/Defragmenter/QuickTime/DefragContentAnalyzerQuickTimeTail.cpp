// The file's tail: the top-level atoms that follow the media data.

#include "Defragmenter/QuickTime/DefragContentAnalyzerQuickTime.h"
#include "Defragmenter/QuickTime/Impl/AtomInformation.h"
#include "Defragmenter/QuickTime/Impl/AtomTypes.h"
#include "Defragmenter/QuickTime/Impl/LogicalFile.h"
#include "Foundation/Log.h"

namespace ContentRecognition::QuickTime {

namespace {

using Label = Log::ObjectLogLineLabel;
using Log::kSpace;

}  // namespace

bool DefragContentAnalyzerQuickTime::canAppendFileTailAtom(FilePtr file, AtomPtr atom) {
  // Each refusal is where a tail ends, the usual end of the walk: traced
  // only when asked (a dump of the file each time, once per candidate tail,
  // was most of a scan's work on a disk of many movies).
  const std::uint32_t type = atom->type();
  if (isUniqueTopLevelType(type) && file->containsAtomOfType(type)) {
    if (verboseDebug())
      LOG_TRACE << std::hex << "Already have atom of same type, cannot append atom information: " << Label("Info")
                << atom << kSpace << Label("File") << file;
    return false;
  }
  if (type == qtType("ftyp")) {
    if (verboseDebug())
      LOG_TRACE << std::hex << "ftyp should be first, cannot append atom information: " << Label("Info") << atom
                << kSpace << Label("File") << file;
    return false;
  }
  if (type == qtType("mdat")) {
    if (verboseDebug())
      LOG_TRACE << std::hex << "mdat cannot be appended as tail: " << Label("Info") << atom << kSpace
                << Label("File") << file;
    return false;
  }
  return true;
}

bool DefragContentAnalyzerQuickTime::appendFileTailAtom(FilePtr file, AtomPtr atom) {
  if (!canAppendFileTailAtom(file, atom)) return false;
  file->insertChildAtom(atom);
  return true;
}

void DefragContentAnalyzerQuickTime::buildFileTailFromAtoms(FilePtr file, std::uint64_t position) {
  for (;;) {
    const std::uint64_t logicalEnd = file->layout().logicalLength();
    const AtomPtr atom = createTopLevelAtomInformation(position);
    if (!atom) {
      if (verboseDebug())
        LOG_TRACE << std::hex << "Ending final atom list, could not create atom. " << Label("PositionInSource")
                  << position << kSpace << Label("File") << file;
      return;
    }
    atom->section().setParentBegin(logicalEnd);
    if (!appendFileTailAtom(file, atom)) {
      if (verboseDebug())
        LOG_TRACE << std::hex << "Ending final atom list, could not append atom. " << Label("PositionInSource")
                  << position << kSpace << Label("Info") << atom << kSpace << Label("File") << file;
      return;
    }
    // At least the header's length: the walk advances (past a split atom's gaps too).
    position = atom->section().sourceEnd();
  }
}

}  // namespace ContentRecognition::QuickTime

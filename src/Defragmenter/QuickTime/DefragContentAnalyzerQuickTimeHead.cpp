// The file's head: the run of top-level atoms from a position, and the atom
// information the strategies work with.

#include "BlockIO/DataAccessError.h"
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

DefragContentAnalyzerQuickTime::FilePtr DefragContentAnalyzerQuickTime::buildFileHeadFromAtoms(
    std::uint64_t position) {
  Atom64 header{};
  bool valid = false;
  try {
    header = readAtomHeader(*this, position);
    valid = isValidTopLevelAtom(header, position, byteSize());
  } catch (const Utils::DataAccessError&) {
    // Fewer than 8 bytes left: no atom.
  }
  if (!valid) {
    if (verboseDebug()) LOG_TRACE << std::hex << "First atom isn't valid: " << Label("Atom") << header;
    return nullptr;
  }
  auto file = std::make_shared<LogicalFile>(*this);
  file->setVerboseDebug(verboseDebug());
  std::uint64_t logical = 0;
  for (;;) {
    const AtomPtr atom = createTopLevelAtomInformation(position);
    if (!atom) {
      if (verboseDebug())
        LOG_TRACE << std::hex << "Could not create atom information, ending file head atom list: "
                  << Label("PositionInSource") << position;
      break;
    }
    atom->section().setParentBegin(logical);
    if (!appendFileHeadAtom(file, atom)) {
      if (verboseDebug())
        LOG_TRACE << std::hex << "Could not append atom information, ending file head atom list: "
                  << Label("PositionInSource") << position << kSpace << Label("Info") << atom;
      break;
    }
    // A valid atom has at least its header's length: the run advances.
    position = atom->section().sourceEnd();
    logical = atom->section().parentEnd();
  }
  return file;
}

DefragContentAnalyzerQuickTime::AtomPtr DefragContentAnalyzerQuickTime::createTopLevelAtomInformation(
    std::uint64_t position) {
  return makeTopLevelAtom(position, nullptr);
}

DefragContentAnalyzerQuickTime::AtomPtr DefragContentAnalyzerQuickTime::createTopLevelAtomInformation(
    const FileLayoutSection& section) {
  return makeTopLevelAtom(section.sourceBegin(), &section);
}

DefragContentAnalyzerQuickTime::AtomPtr DefragContentAnalyzerQuickTime::makeTopLevelAtom(
    std::uint64_t position, const FileLayoutSection* section) {
  Atom64 header{};
  try {
    // Only the bytes the header has are read: an atom that ends where the
    // device ends is still taken, and behind it the run ends.
    header = readAtomHeader(*this, position);
    if (!isValidTopLevelAtom(header, position, byteSize())) {
      if (verboseDebug()) LOG_TRACE << std::hex << "Not a valid top level atom: " << Label("Atom") << header;
      return nullptr;
    }
    auto atom = section ? std::make_shared<AtomInformation>(*this, *section)
                        : std::make_shared<AtomInformation>(*this, position);
    atom->setVerboseDebug(verboseDebug());
    if (isContainerAtomType(atom->type()) && !atom->parseChildren()) {
      if (verboseDebug()) LOG_TRACE << std::hex << "Contents of atom could not be parsed: " << Label("Info") << atom;
      return nullptr;
    }
    if (verboseDebug()) LOG_TRACE << std::hex << "Created atom information: " << Label("Info") << atom;
    return atom;
  } catch (const Utils::DataAccessError&) {
    if (verboseDebug()) LOG_TRACE << std::hex << "Not a valid top level atom: " << Label("Atom") << header;
    return nullptr;
  }
}

bool DefragContentAnalyzerQuickTime::canAppendFileHeadAtom(FilePtr file, AtomPtr atom) {
  const std::uint32_t type = atom->type();
  const std::uint32_t mdat = qtType("mdat");
  if (isUniqueTopLevelType(type) && file->containsAtomOfType(type)) {
    if (verboseDebug())
      LOG_TRACE << std::hex << "Already have atom of same type, cannot append another: " << Label("Info") << atom
                << kSpace << Label("File") << file;
    return false;
  }
  if (type == qtType("ftyp") && !file->isEmpty()) {
    if (verboseDebug())
      LOG_TRACE << std::hex << "ftyp must be first atom, cannot append atom information: " << Label("Info") << atom
                << kSpace << Label("File") << file;
    return false;
  }
  if (type != mdat) return true;
  if (atom->section().logicalLength() == 8) {
    if (verboseDebug())
      LOG_TRACE << std::hex << "Empty mdat, appending as is: " << Label("Info") << atom << kSpace << Label("File")
                << file;
    return true;
  }
  if (file->hasValidMdat()) {
    const AtomPtr last = file->back();
    if (!last || last->type() != qtType("moof")) {
      LOG_WARNING << std::hex << "Second mdat without preceding moof, cannot append atom information: "
                  << Label("Info") << atom << kSpace << Label("File") << file;
      return false;
    }
  }
  // An mdat is whole when an atom the head could take follows it directly.
  const std::uint64_t next = atom->section().sourceEnd();
  try {
    const Atom64 header = readAtomHeader(*this, next);
    const std::uint32_t nextType = atomType(header);
    if (nextType != mdat && nextType != qtType("ftyp") && isValidTopLevelAtom(header, next, byteSize())) {
      auto follower = std::make_shared<AtomInformation>(*this, next);
      follower->setVerboseDebug(verboseDebug());
      if (canAppendFileHeadAtom(file, follower)) {
        if (verboseDebug())
          LOG_TRACE << std::hex << "Unfragmented mdat, can append atom information: " << Label("Info") << atom
                    << kSpace << Label("File") << file;
        return true;
      }
    }
  } catch (const Utils::DataAccessError&) {
    // The mdat ends at the end of the view: it may be fragmented or last.
  }
  if (verboseDebug())
    LOG_TRACE << std::hex << "mdat is fragmented or last in chain, setting potential mdat offset: " << Label("Info")
              << atom;
  file->setCandidateMdatPositionInSource(atom->section().sourceBegin());
  return false;
}

bool DefragContentAnalyzerQuickTime::appendFileHeadAtom(FilePtr file, AtomPtr atom) {
  if (!canAppendFileHeadAtom(file, atom)) return false;
  file->insertChildAtom(atom);
  return true;
}

}  // namespace ContentRecognition::QuickTime

// The file's head: the run of top-level atoms from a position, and the atom
// information the strategies work with.

#include "BlockIO/DataAccessError.h"
#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/QuickTime/DefragContentAnalyzerQuickTime.h"
#include "Defragmenter/QuickTime/Impl/AtomInformation.h"
#include "Defragmenter/QuickTime/Impl/AtomTypes.h"
#include "Defragmenter/QuickTime/Impl/FragmentRuns.h"
#include "Defragmenter/QuickTime/Impl/FrameParserFactory.h"
#include "Defragmenter/QuickTime/Impl/TrackInformation.h"
#include "Defragmenter/QuickTime/Impl/LogicalFile.h"
#include "Defragmenter/QuickTime/Impl/SplitAtomReader.h"
#include "Foundation/Log.h"

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <vector>

namespace ContentRecognition::QuickTime {

namespace {

using Label = Log::ObjectLogLineLabel;
using Log::kSpace;

// The longest gap tried inside a split moov: the other file's clusters
// written between two of the moov's.
constexpr std::uint64_t kMaxSplitGap = std::uint64_t{1} << 20;

// True when the file's tracks give a frame check to at least one of the
// samples and every sample with one passes it where its run puts it.
bool fragmentFramesPass(Utils::DataView& view, const std::shared_ptr<LogicalFile>& owner,
                        const std::vector<FragmentSample>& samples) {
  LogicalFile& file = *owner;
  try {
    if (file.trackCount() == 0 && !file.createTrackInformation()) return false;
    std::map<std::uint32_t, std::shared_ptr<FrameParser>> parsers;
    for (std::size_t t = 0; t < file.trackCount(); ++t) {
      const auto track = file.track(t);
      std::shared_ptr<FrameParser> parser;
      if (!track->videoSampleDescriptions().empty()) {
        const auto& [index, description] = *track->videoSampleDescriptions().begin();
        parser = createVideoFrameParser(view, description.Format);
        if (parser) parser->attachTrack(owner, t, index);
      } else if (!track->audioSampleDescriptions().empty()) {
        const auto& [index, description] = *track->audioSampleDescriptions().begin();
        parser = createAudioFrameParser(view, description.Format);
        if (parser) parser->attachTrack(owner, t, index);
      }
      if (parser) parsers[track->trackId()] = parser;
    }
    std::size_t checked = 0;
    for (const FragmentSample& sample : samples) {
      const auto parser = parsers.find(sample.TrackId);
      if (parser == parsers.end()) continue;
      if (!parser->second->examineFrame({sample.Offset, sample.Size, 0, 0, 0}, nullptr)) return false;
      ++checked;
    }
    return checked != 0;
  } catch (const std::exception&) {
    // A damaged moov's tables or descriptions: no check, as without a parser.
    return false;
  }
}

}  // namespace

bool DefragContentAnalyzerQuickTime::canTakeMoof(FilePtr file, AtomPtr atom) {
  // Only a whole moof in the source: a split one is read by the fragments'
  // own search.
  if (!atom->section().isContiguous() || &atom->childView() != static_cast<Utils::DataView*>(this)) return false;
  const AtomPtr moov = file->findUniqueAtomOfType(qtType("moov"));
  std::map<std::uint32_t, std::uint32_t> defaults;
  if (moov) {
    const bool split = &moov->childView() != static_cast<Utils::DataView*>(this);
    const std::uint64_t begin = split ? 0 : moov->section().sourceBegin();
    defaults = trackDefaultSampleSizes(moov->childView(), begin + (moov->is64Bit() ? 16 : 8),
                                       begin + moov->section().logicalLength());
  }
  const std::uint64_t begin = atom->section().sourceBegin();
  const std::uint64_t length = atom->section().logicalLength();
  // A moof inside one unit is taken as it lies, as before: only one that
  // spans a boundary may hold another file's bytes.
  const std::uint64_t unit = defragBlockSize().bytes();
  if (unit == 0 || length == 0 || absoluteOffset(begin) / unit == absoluteOffset(begin + length - 1) / unit) return true;
  std::uint32_t sequence = 0;
  std::vector<FragmentSample> samples;
  const std::uint64_t logical = file->layout().logicalLength();
  if (!moofSamples(*this, begin, length, atom->is64Bit() ? 16 : 8, logical, defaults, sequence, samples)) return false;
  // Its mdat right behind it, filled by its samples, or other files'
  // clusters from the boundary where it ends.
  return onUnitBoundary(begin + length) || fragmentMdatAt(begin + length, logical + length, samples);
}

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
      // A moov written by turns with another file lies across clusters.
      if (!section && atom->type() == qtType("moov"))
        if (AtomPtr split = makeSplitAtom(position)) return split;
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

DefragContentAnalyzerQuickTime::AtomPtr DefragContentAnalyzerQuickTime::makeSplitAtom(std::uint64_t position) {
  // The gaps are other files' clusters: on the device's unit grid, and no
  // longer than the gaps the media data may have.
  SplitAtomReader reader(*this, absoluteOffset(0), defragBlockSize().bytes(), std::min(maxGapLength(), kMaxSplitGap));
  std::optional<SplitAtom> split = reader.read(position);
  if (!split) {
    if (verboseDebug())
      LOG_TRACE << std::hex << "No placement of gaps reads the atom: " << Label("PositionInSource") << position
                << kSpace << Label("Walks") << reader.walks();
    return nullptr;
  }
  auto content = std::make_shared<Utils::MemoryDataView>(std::move(split->FBytes));
  auto atom = std::make_shared<AtomInformation>(*this, split->FSection, content, split->FCertain);
  atom->setVerboseDebug(verboseDebug());
  if (!atom->parseChildren()) return nullptr;
  LOG_INFO << std::hex << "Atom read across " << std::dec << split->FSection.gapCount() << std::hex
           << " gaps: " << Label("Certain") << split->FCertain << kSpace << Label("Walks") << reader.walks() << kSpace
           << Label("Section") << atom->section();
  return atom;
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
  if (type == qtType("moof") && !canTakeMoof(file, atom)) {
    if (verboseDebug())
      LOG_TRACE << std::hex << "Track runs of moof do not read, cannot append atom information: " << Label("Info")
                << atom << kSpace << Label("File") << file;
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
  // A fragment's mdat is whole when its moof's track runs fill it as a muxer
  // writes them and every sample there passes its frame check: the last one
  // of a file has no atom behind it to tell, and was cut off with the file
  // before. The runs alone tell nothing of foreign data inside the mdat.
  if (const AtomPtr last = file->back(); last && last->type() == qtType("moof")) {
    const AtomPtr moov = file->findUniqueAtomOfType(qtType("moov"));
    // A split moov's defaults are not read through the source (none then).
    const bool readable = moov && moov->section().isContiguous();
    const std::uint64_t moovBegin = readable ? moov->section().sourceBegin() : 0;
    const std::uint64_t moovEnd = readable ? moov->section().sourceEnd() : 0;
    std::vector<FragmentSample> samples;
    if (fragmentFillsMdat(*this, 0, moovBegin, moovEnd, last->section().sourceBegin(), last->section().sourceEnd(),
                          atom->section().sourceBegin(), atom->section().sourceEnd(), samples) &&
        fragmentFramesPass(*this, file, samples)) {
      if (verboseDebug())
        LOG_TRACE << std::hex << "Fragment's track runs fill the mdat, can append atom information: "
                  << Label("Info") << atom << kSpace << Label("File") << file;
      return true;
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

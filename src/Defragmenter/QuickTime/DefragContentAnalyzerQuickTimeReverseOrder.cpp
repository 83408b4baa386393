// The mdat-anchored search: behind the media data, the nearest moov or ftyp
// that makes a head (the media data came first in the source) or a tail (the
// head had no moov) whose samples fit the media data, which the sample
// analysis then rebuilds up to where that atom list begins or ends.

#include "Defragmenter/FileLayoutSection.h"
#include "Defragmenter/QuickTime/DefragContentAnalyzerQuickTime.h"
#include "Defragmenter/QuickTime/Impl/AtomInformation.h"
#include "Defragmenter/QuickTime/Impl/AtomTypes.h"
#include "Defragmenter/QuickTime/Impl/LogicalFile.h"
#include "Defragmenter/QuickTime/Impl/SampleAnalyzer.h"
#include "Defragmenter/QuickTime/Impl/SampleCollection.h"
#include "Defragmenter/QuickTime/IndexVerdicts.h"
#include "Foundation/Log.h"

#include <algorithm>
#include <vector>

namespace ContentRecognition::QuickTime {

namespace {

using Label = Log::ObjectLogLineLabel;
using Log::kSpace;

constexpr std::uint64_t kNoOffset = ~std::uint64_t{0};
constexpr std::uint64_t kHeadAlignment = 4096;

// The texts and value names of the two forms.
struct FormTexts {
  const char* FScan;
  const char* FNotFound;
  const char* FFound;
  const char* FStart;
  const char* FCannotCreate;
  const char* FCannotAppend;
  const char* FNoSamples;
  const char* FAtom;
  const char* FBeginPos;
  const char* FPositionInSource;
  const char* FPositionInLogicalFile;
};

constexpr FormTexts kHeadTexts{"Scan for head atoms: ",
                               "Could not find head atoms: ",
                               "Found potential head begin atom:",
                               "Starting head atom list: ",
                               "Ending head atom list, could not create atom: ",
                               "Ending head atom list, could not append atom: ",
                               "Could not create sample collection for head.",
                               "HeadAtom",
                               "HeadBeginPosInSource",
                               "HeadPositionInSource",
                               "HeadPositionInLogicalFile"};
constexpr FormTexts kTailTexts{"Scan for tail atoms: ",
                               "Could not find tail atoms: ",
                               "Found potential tail begin atom:",
                               "Starting tail atom list: ",
                               "Ending tail atom list, could not create atom: ",
                               "Ending tail atom list, could not append atom: ",
                               "Could not create sample collection for tail.",
                               "TailAtom",
                               "TailBeginPos",
                               "TailPositionInSource",
                               "TailPositionInLogicalFile"};

// The checks below that a candidate's samples fit the media data, from what
// an earlier search learnt of the candidate.
bool samplesMayFit(const IndexVerdicts::Verdict& known, std::uint64_t mdatLogical, std::uint64_t mdatSize) {
  if (!known.hasSamples) return false;
  if (static_cast<double>(mdatSize) * 0.95 > static_cast<double>(known.coveredLength)) return false;
  return known.beginOfSamples >= mdatLogical && known.endOfSamples <= mdatLogical + mdatSize;
}

}  // namespace

bool DefragContentAnalyzerQuickTime::assembleFileReverseOrder(FilePtr file) {
  return assembleAnchoredOnMdat(file, EAnchoredForm::Head);
}

Atom64 DefragContentAnalyzerQuickTime::candidateHeader(std::uint64_t candidate) {
  if (!FIndexVerdicts) return readAtomHeader(*this, candidate);
  // Every analyzer reads up to the device's end: one offset, one header.
  const std::uint64_t position = beginOffset() + candidate;
  if (const Atom64* known = FIndexVerdicts->findHeader(position)) return *known;
  const Atom64 header = readAtomHeader(*this, candidate);  // a read past the view throws, remembering nothing
  FIndexVerdicts->addHeader(position, header);
  return header;
}

bool DefragContentAnalyzerQuickTime::assembleAnchoredOnMdat(FilePtr file, EAnchoredForm form) {
  const bool head = form == EAnchoredForm::Head;
  const FormTexts& texts = head ? kHeadTexts : kTailTexts;
  if (verboseDebug()) LOG_TRACE << std::hex << "Assembly attempt: " << Label("File") << file;

  const std::uint64_t mdatPosition = file->potentialMdatPositionInSource();
  // The candidate was read as a valid top-level atom: it fits the view.
  const Atom64 mdatHeader = readAtomHeader(*this, mdatPosition);
  const std::uint64_t mdatSize = atomSize(mdatHeader);
  const std::uint64_t mdatEnd = mdatPosition + mdatSize;
  const std::uint64_t viewSize = byteSize();
  const std::uint64_t scanEnd = maxGapLength() < viewSize - mdatEnd ? mdatEnd + maxGapLength() : viewSize;
  std::uint64_t scan = mdatEnd;
  std::shared_ptr<LogicalFile> saved;
  // Each candidate starts from this file: what an index gives is
  // remembered for the scan when the file holds nothing else it depends on.
  const bool remembered = FIndexVerdicts && !file->hasMoov() && file->trackCount() == 0 &&
                          !file->hasSampleCollection();
  IndexVerdicts::Key key;
  key.head = head;
  key.fileLength = head ? file->layout().logicalLength() : 0;
  for (const AtomPtr& atom : *file) key.fileTypes.push_back(atom->type());

  for (;;) {
    if (saved) {
      *file = *saved;
      saved.reset();
    }
    if (verboseDebug())
      LOG_TRACE << std::hex << texts.FScan << Label("ScanPos") << scan << kSpace << Label("ScanEndPosition")
                << scanEnd << kSpace << Label("File") << file;
    const std::uint64_t hit = findNextPattern({"moov", "ftyp"}, scan, scanEnd);
    if (hit == kNoOffset) {
      if (verboseDebug()) LOG_TRACE << std::hex << texts.FNotFound << Label("File") << file;
      return false;
    }
    // The scan starts behind the mdat's header: a hit lies at 8 or later.
    const std::uint64_t candidate = hit - 4;
    scan = hit + 4;
    // The pattern's 4 bytes are there, so the header's first 8 are too.
    const Atom64 header = candidateHeader(candidate);
    if (verboseDebug())
      LOG_TRACE << std::hex << texts.FFound << Label(texts.FAtom) << header << kSpace << Label(texts.FBeginPos)
                << candidate << kSpace << Label("File") << file;
    if (!isValidTopLevelAtom(header, candidate, viewSize)) {
      if (verboseDebug())
        LOG_TRACE << std::hex << "Invalid atom: " << Label(texts.FAtom) << header << kSpace << Label("File") << file;
      continue;
    }
    if (head && candidate % kHeadAlignment != 0) {
      if (verboseDebug())
        LOG_TRACE << std::hex << "Atom not aligned: " << Label(texts.FAtom) << header << kSpace
                  << Label(texts.FBeginPos) << candidate << kSpace << Label("File") << file;
      continue;
    }
    if (!head && atomType(header) == qtType("ftyp")) {
      if (verboseDebug())
        LOG_TRACE << std::hex << "ftyp atoms should be at front: " << Label(texts.FAtom) << header << kSpace
                  << Label("File") << file;
      continue;
    }

    key.position = beginOffset() + candidate;
    const IndexVerdicts::Verdict* known = remembered ? FIndexVerdicts->find(key) : nullptr;
    if (known && !samplesMayFit(*known, head ? known->fileLength : file->layout().logicalLength(), mdatSize)) {
      if (verboseDebug())
        LOG_TRACE << std::hex << "Known index, samples do not fit: " << Label(texts.FBeginPos) << candidate << kSpace
                  << Label("File") << file;
      scan = std::max(scan, known->listEnd - beginOffset());
      continue;
    }

    // The tail follows the media data, which follows the head atoms the
    // file came with; a head starts the file.
    const std::uint64_t tailMdatLogical = file->layout().logicalLength();
    std::uint64_t listSource = candidate;
    std::uint64_t listLogical = head ? 0 : tailMdatLogical + mdatSize;
    if (verboseDebug())
      LOG_TRACE << std::hex << texts.FStart << Label(texts.FPositionInSource) << listSource << kSpace
                << Label(texts.FPositionInLogicalFile) << listLogical << kSpace << Label("File") << file;
    saved = std::make_shared<LogicalFile>(*file);
    for (;;) {
      const AtomPtr atom = createTopLevelAtomInformation(listSource);
      if (!atom) {
        if (verboseDebug())
          LOG_TRACE << std::hex << texts.FCannotCreate << Label(texts.FPositionInSource) << listSource << kSpace
                    << Label("File") << file;
        break;
      }
      if (head && atom->type() == qtType("mdat")) {
        if (verboseDebug())
          LOG_TRACE << std::hex << "Ending head atom list, found another mdat: " << Label(texts.FPositionInSource)
                    << listSource << kSpace << Label("File") << file;
        break;
      }
      atom->section().setParentBegin(listLogical);
      const bool appended = head ? appendFileHeadAtom(file, atom) : appendFileTailAtom(file, atom);
      if (!appended) {
        if (verboseDebug())
          LOG_TRACE << std::hex << texts.FCannotAppend << Label(texts.FPositionInSource) << listSource << kSpace
                    << Label("Info") << atom << kSpace << Label("File") << file;
        break;
      }
      listSource = atom->section().sourceEnd();
      listLogical = atom->section().parentEnd();
    }
    scan = std::max(scan, listSource);

    const std::uint64_t mdatLogical = head ? file->layout().logicalLength() : tailMdatLogical;
    if (!file->hasSampleCollection() && !file->createSampleCollection()) {
      // One refused candidate of many: a dump of the file each time made the
      // log most of the scan's work.
      if (verboseDebug()) LOG_TRACE << std::hex << texts.FNoSamples << Label("File") << file;
      if (remembered && !known) FIndexVerdicts->add(key, {beginOffset() + listSource});
      continue;
    }
    const std::uint64_t begin = file->samples()->beginOfSamples();
    const std::uint64_t end = file->samples()->endOfSamples();
    if (remembered && !known) {
      FIndexVerdicts->add(key, {beginOffset() + listSource, true, file->layout().logicalLength(),
                                file->samples()->coveredLength(), begin, end});
    }
    // Sound tracks of a few bytes a sample (PCM) are not collected; their
    // chunks still fill the media data.
    if (static_cast<double>(mdatSize) * 0.95 > static_cast<double>(file->samples()->coveredLength())) {
      if (verboseDebug())
        LOG_TRACE << std::hex << "Samples cover less than 95% of mdat: " << Label("SizeOfSamples") << file->samples()->coveredLength()
                  << kSpace << Label("MdatAtom") << mdatHeader << kSpace << Label("File") << file;
      continue;
    }
    if (begin < mdatLogical) {
      if (verboseDebug())
        LOG_TRACE << std::hex << "Samples begin before mdat logical position: " << Label("BeginOfSamples") << begin
                  << kSpace << Label("MdatAtom") << mdatHeader << kSpace << Label("File") << file;
      continue;
    }
    if (end > mdatLogical + mdatSize) {
      if (verboseDebug())
        LOG_TRACE << std::hex << "Samples end after mdat logical end: " << Label("EndOfSamples") << end << kSpace
                  << Label("MdatAtom") << mdatHeader << kSpace << Label("File") << file;
      continue;
    }

    // The tail's begin closes the media data in the source; a head's media
    // data ends where the gap search finds it. A tail that leaves no room
    // for foreign data gives the invalid section, which fails below.
    FileLayoutSection section =
        head ? FileLayoutSection::createWithUnknownSourceEnd(mdatPosition, mdatLogical, mdatSize)
             : FileLayoutSection::createWithGaps(mdatPosition, candidate, mdatLogical, mdatSize);
    bool defragmented = false;
    if (section.sourceBegin() != kNoOffset) {
      SampleAnalyzer analyzer(*this, file, verboseDebug());
      defragmented = analyzer.defragmentMdat(section);
      FUnconfirmed = FUnconfirmed || (defragmented && analyzer.unconfirmedGap());
    }
    const AtomPtr atom = defragmented ? createTopLevelAtomInformation(section) : nullptr;
    if (!atom) {
      if (verboseDebug())
        LOG_TRACE << std::hex << "Couldn't assemble mdat using current moov: " << Label(texts.FBeginPos) << candidate
                  << kSpace << Label("File") << file;
      continue;
    }
    atom->section().setParentBegin(mdatLogical);
    if (verboseDebug()) {
      if (head)
        LOG_TRACE << std::hex << "Defragmented samples, appending atom: " << Label("Info") << atom << kSpace
                  << Label("Section") << section << kSpace << Label("File") << file;
      else
        LOG_TRACE << std::hex << "Defragmented samples, appending atom: " << Label("Info") << atom << kSpace
                  << Label("File") << file;
    }
    file->insertChildAtom(atom);
    return true;
  }
}

}  // namespace ContentRecognition::QuickTime

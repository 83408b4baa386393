// The strategies for a head that holds the moov: the mdat is checked against
// the moov's samples where the head ends (or where a search finds it) and,
// when samples fail, rebuilt from the gaps the sample analysis finds.

#include "Defragmenter/FileLayoutSection.h"
#include "Defragmenter/QuickTime/DefragContentAnalyzerQuickTime.h"
#include "Defragmenter/QuickTime/Impl/AtomInformation.h"
#include "Defragmenter/QuickTime/Impl/AtomTypes.h"
#include "Defragmenter/QuickTime/Impl/LogicalFile.h"
#include "Defragmenter/QuickTime/Impl/SampleAnalyzer.h"
#include "Defragmenter/QuickTime/Impl/SampleCollection.h"
#include "Foundation/Log.h"

namespace ContentRecognition::QuickTime {

namespace {

using Label = Log::ObjectLogLineLabel;
using Log::kSpace;

constexpr std::uint64_t kNone = ~std::uint64_t{0};

}  // namespace

bool DefragContentAnalyzerQuickTime::placeWholeMdat(FilePtr file, std::uint64_t position,
                                                    std::uint64_t logicalPosition, const char* message) {
  const AtomPtr atom = createTopLevelAtomInformation(position);
  if (!atom) return false;
  atom->section().setParentBegin(logicalPosition);
  if (message && verboseDebug()) LOG_TRACE << std::hex << message << Label("Info") << atom << kSpace << Label("File") << file;
  file->insertChildAtom(atom);
  buildFileTailFromAtoms(file, file->layout().sourceEnd());
  return true;
}

bool DefragContentAnalyzerQuickTime::placeDefragmentedMdat(FilePtr file, std::uint64_t position,
                                                           std::uint64_t logicalPosition, std::uint64_t size,
                                                           bool warnOnFailure) {
  FileLayoutSection section = FileLayoutSection::createWithUnknownSourceEnd(position, logicalPosition, size);
  SampleAnalyzer analyzer(*this, file, verboseDebug());
  if (!analyzer.defragmentMdat(section)) {
    if (warnOnFailure)
      LOG_WARNING << std::hex << "Sample reassembly failed." << Label("Section") << section << kSpace
                  << Label("File") << file;
    return false;
  }
  const AtomPtr atom = createTopLevelAtomInformation(section);
  if (!atom) return false;
  atom->section().setParentBegin(logicalPosition);
  if (verboseDebug())
    LOG_TRACE << std::hex << "Defragmented samples, appending atom: " << Label("Info") << atom << kSpace
              << Label("File") << file;
  file->insertChildAtom(atom);
  buildFileTailFromAtoms(file, file->layout().sourceEnd());
  return true;
}

bool DefragContentAnalyzerQuickTime::assembleFileHaveMoovHaveMdatHeader(FilePtr file) {
  if (verboseDebug()) LOG_TRACE << std::hex << "Assembly attempt: " << Label("File") << file;
  const std::uint64_t position = file->potentialMdatPositionInSource();
  // The candidate was read as a valid top-level atom: its header is there.
  const std::uint64_t size = atomSize(readAtomHeader(*this, position));
  const std::uint64_t headLength = file->layout().logicalLength();

  std::uint32_t leading = 0;
  ESampleAnalyzerResult result = ESampleAnalyzerResult::UnableToEvaluate;
  {
    SampleAnalyzer analyzer(*this, file, verboseDebug());
    result = analyzer.validateSamples(headLength, size, position, leading);
  }
  switch (result) {
    case ESampleAnalyzerResult::SamplesOk:
      if (verboseDebug()) LOG_TRACE << std::hex << "Sample validation succeeded." << Label("File") << file;
      return placeWholeMdat(file, position, headLength, nullptr);
    case ESampleAnalyzerResult::SamplesIncorrect:
      if (verboseDebug())
        LOG_TRACE << std::hex << "Sample validation failed, attempting reassembly." << Label("File") << file;
      return placeDefragmentedMdat(file, position, headLength, size, true);
    case ESampleAnalyzerResult::UnableToEvaluate:
      break;
  }
  // A fragment's samples are listed by its moof, not the moov, and the head
  // took its mdat only if they passed their checks there: this one's did
  // not, so it is not whole, and taking it whole would pass foreign data
  // off as the movie's.
  if (const AtomPtr last = file->back(); last && last->type() == qtType("moof")) {
    LOG_WARNING << std::hex << "Fragment's samples do not lie in its mdat unbroken: " << Label("File") << file;
    return false;
  }
  LOG_WARNING << std::hex << "Sample validation could not be performed, assuming unfragmented." << Label("File")
              << file;
  return placeWholeMdat(file, position, headLength, nullptr);
}

bool DefragContentAnalyzerQuickTime::assembleFileHaveMoovMissMdat(FilePtr file) {
  if (verboseDebug()) LOG_TRACE << std::hex << "Assembly attempt: " << Label("File") << file;
  const std::uint64_t headEnd = file->layout().sourceEnd();
  const std::uint64_t viewSize = byteSize();
  const std::uint64_t scanEnd = maxGapLength() < viewSize - std::min(headEnd, viewSize) ? headEnd + maxGapLength()
                                                                                         : viewSize;
  std::uint64_t scan = headEnd;
  for (;;) {
    if (verboseDebug())
      LOG_TRACE << std::hex << "Scan for mdat atom: " << Label("ScanPos") << scan << kSpace
                << Label("ScanEndPosition") << scanEnd << kSpace << Label("File") << file;
    const std::uint64_t hit = findNextPattern({"mdat"}, scan, scanEnd);
    if (hit == kNone) {
      LOG_WARNING << std::hex << "Could not find mdat: " << Label("File") << file;
      return false;
    }
    scan = hit + 4;
    if (hit < 4) continue;
    const std::uint64_t position = hit - 4;
    const Atom64 header = readAtomHeader(*this, position);
    if (verboseDebug())
      LOG_TRACE << std::hex << "Found potential mdat: " << Label("MdatAtom") << header << kSpace
                << Label("MdatBeginPos") << position << kSpace << Label("File") << file;
    if (!isValidTopLevelAtom(header, position, viewSize)) {
      if (verboseDebug())
        LOG_TRACE << std::hex << "Invalid atom: " << Label("MdatAtom") << header << kSpace << Label("File") << file;
      continue;
    }
    const std::uint64_t size = atomSize(header);
    const std::uint64_t headLength = file->layout().logicalLength();
    // A valid atom fits the view, and the head is shorter than the view.
    const std::uint64_t logicalEnd = headLength + size;
    if (!file->hasSampleCollection() && !file->createSampleCollection()) {
      LOG_WARNING << std::hex << "Could not create sample collection." << Label("File") << file;
      return false;
    }
    const std::uint64_t begin = file->samples()->beginOfSamples();
    const std::uint64_t end = file->samples()->endOfSamples();
    if (begin < headLength) {
      if (verboseDebug())
        LOG_TRACE << std::hex << "Samples begin before mdat logical position: " << Label("BeginOfSamples") << begin
                  << kSpace << Label("MdatAtom") << header << kSpace << Label("File") << file;
      continue;
    }
    if (end > logicalEnd) {
      if (verboseDebug())
        LOG_TRACE << std::hex << "Samples end after mdat logical end: " << Label("EndOfSamples") << end << kSpace
                  << Label("MdatAtom") << header << kSpace << Label("File") << file;
      continue;
    }
    // Sound tracks of a few bytes a sample (PCM) are not collected; their
    // chunks still fill the media data.
    if (static_cast<double>(size) * 0.95 > static_cast<double>(file->samples()->coveredLength())) {
      if (verboseDebug())
        LOG_TRACE << std::hex << "Samples cover less than 95% of mdat: " << Label("SizeOfSamples") << file->samples()->coveredLength()
                  << kSpace << Label("MdatAtom") << header << kSpace << Label("File") << file;
      continue;
    }
    std::uint32_t leading = 0;
    ESampleAnalyzerResult result = ESampleAnalyzerResult::UnableToEvaluate;
    {
      SampleAnalyzer analyzer(*this, file, verboseDebug());
      result = analyzer.validateSamples(headLength, size, position, leading);
    }
    if (result == ESampleAnalyzerResult::SamplesOk)
      return placeWholeMdat(file, position, headLength, "Validated samples, appending atom: ");
    if (leading >= 2) {
      if (placeDefragmentedMdat(file, position, headLength, size, false)) return true;
      continue;
    }
    if (verboseDebug())
      LOG_TRACE << std::hex << "Not enough matching initial frames, ignoring mdat: " << Label("File") << file;
  }
}

}  // namespace ContentRecognition::QuickTime

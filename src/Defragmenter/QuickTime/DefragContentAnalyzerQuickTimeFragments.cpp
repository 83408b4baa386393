// A fragmented movie (moov, then moof and mdat pairs) whose fragments other
// files' clusters interrupt, as when a camera writes two recordings by
// turns: each fragment's media data is placed by the samples its moof's
// track runs list, as a movie's are by its sample tables.

#include "BlockIO/DataAccessError.h"
#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/FileLayoutSection.h"
#include "Defragmenter/FileLayoutSectionGap.h"
#include "Defragmenter/QuickTime/DefragContentAnalyzerQuickTime.h"
#include "Defragmenter/QuickTime/Impl/AtomInformation.h"
#include "Defragmenter/QuickTime/Impl/AtomTypes.h"
#include "Defragmenter/QuickTime/Impl/FragmentRuns.h"
#include "Defragmenter/QuickTime/Impl/LogicalFile.h"
#include "Defragmenter/QuickTime/Impl/SampleAnalyzer.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace ContentRecognition::QuickTime {

namespace {

using Label = Log::ObjectLogLineLabel;
using Log::kSpace;

// Fragments one file may have: an hour of one-second fragments, and more.
constexpr std::uint64_t kMaxFragments = std::uint64_t{1} << 16;
// A moof larger than this is not read across a gap (a real one lists a few
// seconds of samples in a few KiB).
constexpr std::uint64_t kMaxMoofBytes = std::uint64_t{1} << 20;
// The longest run of other files' clusters looked across for a fragment's
// next moof, or inside one.
constexpr std::uint64_t kMaxFragmentGap = std::uint64_t{4} << 20;

// Bytes of moofs one file's fragment search may read in all, placements
// across gaps included: a few hundred real fragments many times over.
constexpr std::uint64_t kFragmentReadBudget = std::uint64_t{256} << 20;

std::uint32_t be32(const std::uint8_t* bytes) { return Utils::loadBE32(bytes); }

}  // namespace

bool DefragContentAnalyzerQuickTime::onUnitBoundary(std::uint64_t position) {
  const std::uint64_t unit = defragBlockSize().bytes();
  return unit != 0 && absoluteOffset(position) % unit == 0;
}

std::uint64_t DefragContentAnalyzerQuickTime::fragmentGapLimit() const {
  return std::min(maxGapLength(), kMaxFragmentGap);
}

bool DefragContentAnalyzerQuickTime::readMoofBytes(std::uint64_t position, std::uint64_t length,
                                                   std::uint64_t gapAt, std::uint64_t gap,
                                                   std::vector<std::uint8_t>& bytes) {
  // [position, gapAt) then, after `gap` bytes, the rest of the moof.
  const std::uint64_t first = std::min(length, gapAt - position);
  const std::uint64_t rest = length - first;
  const std::uint64_t size = byteSize();
  if (position > size || first > size - position) return false;
  const std::uint64_t restAt = gapAt + gap;
  if (rest != 0 && (restAt < gapAt || restAt > size || rest > size - restAt)) return false;
  bytes.resize(static_cast<std::size_t>(length));
  const std::uint8_t* head = atp<std::uint8_t>(position, static_cast<std::uint32_t>(first));
  std::copy(head, head + first, bytes.begin());
  if (rest != 0) {
    const std::uint8_t* tail = atp<std::uint8_t>(restAt, static_cast<std::uint32_t>(rest));
    std::copy(tail, tail + rest, bytes.begin() + static_cast<std::ptrdiff_t>(first));
  }
  return true;
}

bool DefragContentAnalyzerQuickTime::fragmentMdatAt(std::uint64_t position, std::uint64_t mdatLogical,
                                                    const std::vector<FragmentSample>& samples) {
  try {
    const Atom64 header = readAtomHeader(*this, position);
    if (atomType(header) != qtType("mdat") || !isValidTopLevelAtom(header, position, byteSize())) return false;
    const std::uint64_t size = atomSize(header);
    if (size > ~std::uint64_t{0} - mdatLogical) return false;
    return samplesFillMdat(samples, mdatLogical, atomHeaderLength(header), mdatLogical + size);
  } catch (const Utils::DataAccessError&) {
    return false;
  }
}

std::optional<DefragContentAnalyzerQuickTime::FragmentHead> DefragContentAnalyzerQuickTime::readFragmentHead(
    std::uint64_t logical, std::uint64_t position, const std::map<std::uint32_t, std::uint32_t>& defaults,
    std::optional<std::uint32_t> sequence) {
  Atom64 header{};
  try {
    header = readAtomHeader(*this, position);
  } catch (const Utils::DataAccessError&) {
    return std::nullopt;
  }
  if (atomType(header) != qtType("moof")) return std::nullopt;
  const std::uint64_t length = atomSize(header);
  const std::uint64_t headerLength = atomHeaderLength(header);
  if (length < headerLength || length > kMaxMoofBytes || length > ~std::uint64_t{0} - logical) return std::nullopt;
  const std::uint64_t mdatLogical = logical + length;

  // A moof's bytes as they lie, then with one gap at each unit boundary
  // inside it (or right behind it, before its mdat), each length tried.
  std::optional<FragmentHead> found;
  std::vector<std::uint8_t> bytes;
  const auto tryPlacement = [&](std::uint64_t gapAt, std::uint64_t gap) {
    // Every placement reads the whole moof: hostile data with a moof
    // header at every unit must not make this quadratic without end.
    if (FFragmentReadBudget < length) return;
    FFragmentReadBudget -= length;
    try {
      if (!readMoofBytes(position, length, gapAt, gap, bytes)) return;
      Utils::MemoryDataView view{std::span<const std::uint8_t>(bytes)};
      FragmentHead head;
      std::uint32_t number = 0;
      if (!moofSamples(view, 0, length, headerLength, logical, defaults, number, head.FSamples)) return;
      if (sequence && number != *sequence) return;
      const std::uint64_t first = std::min(length, gapAt - position);
      head.FMdatPosition = gapAt + gap + (length - first);
      if (gap == 0) head.FMdatPosition = position + length;
      if (!fragmentMdatAt(head.FMdatPosition, mdatLogical, head.FSamples)) return;
      if (found) {
        found->FCertain = false;
        return;
      }
      head.FSequence = number;
      head.FGapAt = gapAt;
      head.FGap = gap;
      head.FLength = length;
      head.FBytes = bytes;
      found = std::move(head);
    } catch (const Utils::DataAccessError&) {
      // A placement that reads past the view is no placement.
    }
  };
  tryPlacement(position + length, 0);
  if (found) return found;
  const std::uint64_t unit = defragBlockSize().bytes();
  if (unit == 0) return std::nullopt;
  const std::uint64_t limit = fragmentGapLimit();
  // The first boundary after the moof's first byte: a gap there or later.
  const std::uint64_t absolute = absoluteOffset(position);
  std::uint64_t boundary = position + (unit - absolute % unit);
  for (; boundary <= position + length && FFragmentReadBudget >= length; boundary += unit)
    for (std::uint64_t gap = unit; gap <= limit && FFragmentReadBudget >= length; gap += unit)
      tryPlacement(boundary, gap);
  return found;
}

DefragContentAnalyzerQuickTime::AtomPtr DefragContentAnalyzerQuickTime::fragmentHeadAtom(const FragmentHead& head,
                                                                                      std::uint64_t position) {
  if (head.FGap == 0) return createTopLevelAtomInformation(position);
  const std::uint64_t first = std::min(head.FLength, head.FGapAt - position);
  FileLayoutSection section = FileLayoutSection::createWithGaps(position, head.FGapAt + head.FGap + (head.FLength - first),
                                                                0, head.FLength);
  if (!section.addGap(FileLayoutSectionGap(head.FGap, head.FGapAt, head.FGapAt))) return nullptr;
  section.setGapAlignment(section.compatibleGapAlignment(defragBlockSize().bytes()));
  auto content = std::make_shared<Utils::MemoryDataView>(head.FBytes);
  auto atom = std::make_shared<AtomInformation>(*this, section, content, head.FCertain);
  atom->setVerboseDebug(verboseDebug());
  if (!atom->parseChildren()) return nullptr;
  return atom;
}

std::uint64_t DefragContentAnalyzerQuickTime::nextFragmentAnchor(std::uint64_t mdatEnd, std::uint64_t logicalEnd,
                                                                  const std::map<std::uint32_t, std::uint32_t>& defaults,
                                                                  std::optional<std::uint32_t> sequence) {
  const std::uint64_t unit = defragBlockSize().bytes();
  const std::uint64_t size = byteSize();
  for (std::uint64_t gap = 0; gap <= fragmentGapLimit(); gap += unit) {
    if (mdatEnd > size || gap > size - mdatEnd) break;
    const std::uint64_t at = mdatEnd + gap;
    if (readFragmentHead(logicalEnd, at, defaults, sequence) || isFragmentIndexAt(at)) return at;
    if (unit == 0) break;
  }
  return LogicalFile::kNoPosition;
}

bool DefragContentAnalyzerQuickTime::placeFragmentMdat(FilePtr file, std::uint64_t position,
                                                       const std::vector<FragmentSample>& samples,
                                                       const std::map<std::uint32_t, std::uint32_t>& defaults,
                                                       std::optional<std::uint32_t> sequence) {
  const std::uint64_t logical = file->layout().logicalLength();
  const std::uint64_t size = atomSize(readAtomHeader(*this, position));
  if (!file->useFragmentSamples(samples)) return false;
  std::uint32_t leading = 0;
  ESampleAnalyzerResult result = ESampleAnalyzerResult::UnableToEvaluate;
  {
    SampleAnalyzer analyzer(*this, file, verboseDebug());
    result = analyzer.validateSamples(logical, size, position, leading);
    // Checkable samples of which none passes where they lie: with units
    // smaller than its frames every one crosses the other file's.
    if (result == ESampleAnalyzerResult::UnableToEvaluate && analyzer.ready())
      result = ESampleAnalyzerResult::SamplesIncorrect;
  }
  // Where the next fragment (or the index) begins tells where this mdat
  // ends, and so how much foreign data lies in it: a sample that passes its
  // check on another movie's bytes cannot hide a gap then.
  const std::optional<std::uint32_t> next = sequence ? std::optional<std::uint32_t>(*sequence + 1) : std::nullopt;
  const std::uint64_t anchor = size > byteSize() - std::min(position, byteSize())
                                   ? LogicalFile::kNoPosition
                                   : nextFragmentAnchor(position + size, logical + size, defaults, next);
  AtomPtr atom;
  if (result == ESampleAnalyzerResult::SamplesOk && anchor == position + size) {
    atom = createTopLevelAtomInformation(position);
  } else if (result != ESampleAnalyzerResult::UnableToEvaluate) {
    std::optional<FileLayoutSection> placed;
    if (anchor != LogicalFile::kNoPosition && anchor > position + size) {
      FileLayoutSection section = FileLayoutSection::createWithGaps(position, anchor, logical, size);
      SampleAnalyzer analyzer(*this, file, verboseDebug());
      analyzer.setEndKnownByNextFragment(true);
      if (analyzer.defragmentMdat(section) && section.allGapsFixed()) {
        FUnconfirmed = FUnconfirmed || analyzer.unconfirmedGap();
        placed = std::move(section);
      }
    }
    if (!placed && result == ESampleAnalyzerResult::SamplesIncorrect) {
      FileLayoutSection section = FileLayoutSection::createWithUnknownSourceEnd(position, logical, size);
      SampleAnalyzer analyzer(*this, file, verboseDebug());
      if (analyzer.defragmentMdat(section)) {
        FUnconfirmed = FUnconfirmed || analyzer.unconfirmedGap();
        // Nothing behind it proves where it ends: the last fragment of a
        // file without its index, or foreign data the samples passed on.
        if (anchor == LogicalFile::kNoPosition || section.sourceEnd() != anchor) FUnconfirmed = true;
        placed = std::move(section);
      }
    }
    if (!placed && result == ESampleAnalyzerResult::SamplesOk) {
      // Whole where it lies, but what follows is no fragment: the last one.
      atom = createTopLevelAtomInformation(position);
    } else if (placed) {
      atom = createTopLevelAtomInformation(*placed);
    } else {
      LOG_INFO << std::hex << "Fragment's samples not placed: " << Label("MdatAt") << position << kSpace
               << Label("Anchor") << anchor;
      return false;
    }
  }
  if (!atom) return false;
  atom->section().setParentBegin(logical);
  file->insertChildAtom(atom);
  return true;
}

bool DefragContentAnalyzerQuickTime::isFragmentIndexAt(std::uint64_t position) {
  try {
    const Atom64 header = readAtomHeader(*this, position);
    if (atomType(header) != qtType("mfra") || !isValidTopLevelAtom(header, position, byteSize())) return false;
    const std::uint64_t size = atomSize(header);
    // Its last box, the mfro, repeats the mfra's size.
    if (size < 24) return false;
    const std::uint8_t* mfro = atp<std::uint8_t>(position + size - 16, 16);
    return be32(mfro) == 16 && be32(mfro + 4) == qtType("mfro") && be32(mfro + 12) == size;
  } catch (const Utils::DataAccessError&) {
    return false;
  }
}

bool DefragContentAnalyzerQuickTime::assembleFragments(FilePtr file) {
  FFragmentReadBudget = kFragmentReadBudget;
  const AtomPtr moov = file->findUniqueAtomOfType(qtType("moov"));
  if (!moov) return false;
  std::map<std::uint32_t, std::uint32_t> defaults;
  {
    const bool split = &moov->childView() != static_cast<Utils::DataView*>(this);
    const std::uint64_t begin = split ? 0 : moov->section().sourceBegin();
    defaults = trackDefaultSampleSizes(moov->childView(), begin + (moov->is64Bit() ? 16 : 8),
                                       begin + moov->section().logicalLength());
  }
  // The last moof the head took, and its number.
  AtomPtr lastMoof;
  for (const AtomPtr& atom : *file)
    if (atom->type() == qtType("moof")) lastMoof = atom;
  std::optional<std::uint32_t> sequence;
  if (lastMoof) {
    std::uint32_t number = 0;
    const bool split = &lastMoof->childView() != static_cast<Utils::DataView*>(this);
    const std::uint64_t begin = split ? 0 : lastMoof->section().sourceBegin();
    if (moofSequenceNumber(lastMoof->childView(), begin + (lastMoof->is64Bit() ? 16 : 8),
                           begin + lastMoof->section().logicalLength(), number))
      sequence = number;
  }

  // A moof the head ended with: its mdat follows, whole or not.
  if (const AtomPtr last = file->back(); last && last->type() == qtType("moof")) {
    const std::uint64_t moofLogical = last->section().parentBegin();
    std::vector<FragmentSample> samples;
    std::uint32_t number = 0;
    const bool split = &last->childView() != static_cast<Utils::DataView*>(this);
    const std::uint64_t begin = split ? 0 : last->section().sourceBegin();
    if (!moofSamples(last->childView(), begin, last->section().logicalLength(), last->is64Bit() ? 16 : 8,
                     moofLogical, defaults, number, samples))
      return false;
    const std::uint64_t end = last->section().sourceEnd();
    const std::uint64_t mdatLogical = file->layout().logicalLength();
    std::uint64_t mdat = end;
    if (!fragmentMdatAt(mdat, mdatLogical, samples)) {
      // Other files' clusters between the moof and its mdat.
      mdat = LogicalFile::kNoPosition;
      if (onUnitBoundary(end))
        for (std::uint64_t gap = defragBlockSize().bytes(); gap <= fragmentGapLimit() && gap != 0;
             gap += defragBlockSize().bytes())
          if (fragmentMdatAt(end + gap, mdatLogical, samples)) {
            mdat = end + gap;
            break;
          }
    }
    if (mdat == LogicalFile::kNoPosition || !placeFragmentMdat(file, mdat, samples, defaults, sequence)) return false;
  }

  for (std::uint64_t count = 0; count < kMaxFragments; ++count) {
    const std::uint64_t end = file->layout().sourceEnd();
    const std::optional<std::uint32_t> next = sequence ? std::optional<std::uint32_t>(*sequence + 1) : std::nullopt;
    std::optional<FragmentHead> head = readFragmentHead(file->layout().logicalLength(), end, defaults, std::nullopt);
    std::uint64_t position = end;
    if (!head && !isFragmentIndexAt(end) && onUnitBoundary(end)) {
      // The fragment ended with a cluster: the next moof, numbered next,
      // begins on a later boundary.
      const std::uint64_t unit = defragBlockSize().bytes();
      for (std::uint64_t gap = unit; gap <= fragmentGapLimit(); gap += unit) {
        if (end > byteSize() || gap >= byteSize() - end) break;
        head = readFragmentHead(file->layout().logicalLength(), end + gap, defaults, next);
        if (head) {
          position = end + gap;
          break;
        }
        if (isFragmentIndexAt(end + gap)) {
          position = end + gap;
          break;
        }
      }
    }
    if (!head) {
      if (isFragmentIndexAt(position)) {
        const AtomPtr index = createTopLevelAtomInformation(position);
        if (index) {
          index->section().setParentBegin(file->layout().logicalLength());
          file->insertChildAtom(index);
        }
      }
      break;
    }
    const AtomPtr moof = fragmentHeadAtom(*head, position);
    if (!moof) break;
    moof->section().setParentBegin(file->layout().logicalLength());
    FUnconfirmed = FUnconfirmed || !head->FCertain;
    file->insertChildAtom(moof);
    if (!placeFragmentMdat(file, head->FMdatPosition, head->FSamples, defaults, head->FSequence)) {
      LOG_INFO << std::hex << "Fragment's media data not placed: " << Label("MoofAt") << position << kSpace
               << Label("File") << file;
      // The file so far, its last moof without its data: never exact.
      FUnconfirmed = true;
      return true;
    }
    sequence = head->FSequence;
  }
  if (verboseDebug()) LOG_TRACE << std::hex << "Fragments placed: " << Label("File") << file;
  // A head of ftyp and moov alone is no fragmented movie found.
  return file->containsAtomOfType(qtType("moof"));
}

}  // namespace ContentRecognition::QuickTime

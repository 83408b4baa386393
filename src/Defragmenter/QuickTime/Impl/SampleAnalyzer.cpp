#include "Defragmenter/QuickTime/Impl/SampleAnalyzer.h"

#include "Defragmenter/DefragBlockSize.h"
#include "Defragmenter/DefragContentAnalyzer.h"
#include "Defragmenter/FileLayoutSection.h"
#include "Defragmenter/FileLayoutSectionGap.h"
#include "Defragmenter/QuickTime/Impl/FrameParser.h"
#include "Defragmenter/QuickTime/Impl/FrameParserFactory.h"
#include "Defragmenter/QuickTime/Impl/GapSizeIterator.h"
#include "Defragmenter/QuickTime/Impl/LogicalFile.h"
#include "Defragmenter/QuickTime/Impl/TrackInformation.h"
#include "Foundation/Log.h"

#include <algorithm>

#include <iterator>
#include <utility>
#include <vector>

namespace ContentRecognition::QuickTime {

namespace {

using Label = Log::ObjectLogLineLabel;
using Log::kSpace;

// Validation gives up once failures pass both of these.
constexpr std::uint64_t kMaxFailures = 100;
constexpr double kMaxFailureRatio = 0.1;
// A candidate gap is confirmed by this many following samples or this score.
constexpr std::uint32_t kConfirmSamples = 5;
constexpr std::uint32_t kConfirmScore = 10;
// Narrowing a gap by the bytes of the frame it splits reads that frame once
// per placement tried: frames up to this size, and this much in all per gap.
constexpr std::uint64_t kMaxSplitFrame = 4 << 20;
constexpr std::uint64_t kMaxNarrowingBytes = 64 << 20;
// Refused confirmations that scored this much before the refusal (one AVC
// unit walked, or four AAC frames) still place a gap when no size is
// confirmed: a second gap may lie before the refused sample.
constexpr std::uint32_t kCrossingScore = 4;

// The last sample that starts at or before logical offset `logical`; null
// when none does.
const SampleCollection::SampleList::value_type* sampleAtOrBefore(const SampleCollection::SampleList& samples,
                                                                 std::uint64_t logical) {
  const auto it = std::upper_bound(samples.begin(), samples.end(), logical,
                                   [](std::uint64_t value, const auto& sample) { return value < sample.first; });
  return it == samples.begin() ? nullptr : &*std::prev(it);
}

}  // namespace

// ---------------------------------------------------------------------------
// SampleMapIterationState

SampleMapIterationState::SampleMapIterationState(std::uint64_t origin, std::uint64_t base,
                                                 const SampleCollection::SampleList& samples)
    : FOrigin(origin), FBase(base), FSamples(&samples), FCurrent(samples.begin()) {
  fillInfo();
}

const FrameInfo& SampleMapIterationState::frameInfo(std::uint64_t shift) const {
  if (shift == 0) return FInfo;
  FShifted = FInfo;
  FShifted.OffsetInSource += shift;
  return FShifted;
}

void SampleMapIterationState::next() {
  if (isEnd()) return;
  const auto& sample = FCurrent->second;
  ++FFileCount;
  ++FTrackCounts[sample.trackIndex];
  ++FDescriptionCounts[sample.trackIndex][sample.sampleDescriptionIndex];
  ++FCurrent;
  fillInfo();
}

bool SampleMapIterationState::prev() {
  if (isBegin()) return false;
  --FCurrent;
  const auto& sample = FCurrent->second;
  --FFileCount;
  --FTrackCounts[sample.trackIndex];
  --FDescriptionCounts[sample.trackIndex][sample.sampleDescriptionIndex];
  fillInfo();
  return true;
}

void SampleMapIterationState::fillInfo() {
  if (isEnd()) {
    FInfo = FrameInfo{};
    return;
  }
  const auto& [offset, sample] = *FCurrent;
  FInfo.OffsetInSource = offset - FOrigin + FBase;
  FInfo.Size = sample.size;
  FInfo.FrameIndexInFile = FFileCount;
  const auto track = FTrackCounts.find(sample.trackIndex);
  FInfo.FrameIndexInTrack = track != FTrackCounts.end() ? track->second : 0;
  FInfo.FrameIndexInTrackAndDescription = 0;
  if (const auto descriptions = FDescriptionCounts.find(sample.trackIndex); descriptions != FDescriptionCounts.end()) {
    const auto description = descriptions->second.find(sample.sampleDescriptionIndex);
    if (description != descriptions->second.end()) FInfo.FrameIndexInTrackAndDescription = description->second;
  }
}

// ---------------------------------------------------------------------------
// SampleAnalyzer: set-up and validation

SampleAnalyzer::SampleAnalyzer(DefragContentAnalyzer& analyzer, std::shared_ptr<LogicalFile> file, bool verboseDebug)
    : FView(&analyzer), FFile(std::move(file)), FVerboseDebug(verboseDebug) {
  initialize();
}

SampleAnalyzer::~SampleAnalyzer() = default;

void SampleAnalyzer::initialize() {
  FReady = false;
  if (!FFile->hasSampleCollection() && !FFile->createSampleCollection()) {
    LOG_WARNING << std::hex << "Could not create sample collection for " << Label("FFile") << FFile;
    return;
  }
  FParsers.clear();
  std::size_t created = 0;
  for (std::size_t t = 0; t < FFile->trackCount(); ++t) {
    const auto track = FFile->track(t);
    const auto index = static_cast<std::uint32_t>(t);
    for (const auto& [d, description] : track->videoSampleDescriptions()) {
      auto parser = createVideoFrameParser(*FView, description.Format);
      if (parser) ++created;
      if (FVerboseDebug)
        LOG_TRACE << std::hex << "Using video parser: " << Label("Parser") << parser << kSpace << Label("TrackIndex")
                  << index << kSpace << Label("Description") << description;
      FParsers[index][d] = std::move(parser);
    }
    for (const auto& [d, description] : track->audioSampleDescriptions()) {
      auto parser = createAudioFrameParser(*FView, description.Format);
      if (parser) ++created;
      if (FVerboseDebug)
        LOG_TRACE << std::hex << "Using audio parser: " << Label("Parser") << parser << kSpace << Label("TrackIndex")
                  << index << kSpace << Label("Description") << description;
      FParsers[index][d] = std::move(parser);
    }
  }
  if (created == 0) {
    LOG_WARNING << std::hex << "No supported track formats";
    FParsers.clear();
    return;
  }
  SampleCollection::TrackDescriptionSet checkable;
  for (const auto& [t, byDescription] : FParsers) {
    for (const auto& [d, parser] : byDescription) {
      if (!parser) continue;
      parser->attachTrack(FFile, t, d);
      checkable.emplace(t, d);
    }
  }
  SampleCollection& samples = *FFile->samples();
  samples.reduceSamples(checkable);
  FReady = !samples.reducedSamples().empty();
}

FrameParser* SampleAnalyzer::parserOf(const SampleCollection::SampleInformation& sample) const {
  const auto track = FParsers.find(sample.trackIndex);
  if (track == FParsers.end()) return nullptr;
  const auto parser = track->second.find(sample.sampleDescriptionIndex);
  return parser != track->second.end() ? parser->second.get() : nullptr;
}

ESampleAnalyzerResult SampleAnalyzer::validateSamples(std::uint64_t mdatLogicalPosition, std::uint64_t /*mdatSize*/,
                                                      std::uint64_t mdatSourcePosition, std::uint32_t& leading) {
  leading = 0;
  if (!FReady) return ESampleAnalyzerResult::UnableToEvaluate;
  SampleMapIterationState cursor(mdatLogicalPosition, mdatSourcePosition, FFile->samples()->reducedSamples());
  std::uint64_t failed = 0;
  std::uint64_t validated = 0;
  for (; !cursor.isEnd(); cursor.next()) {
    const FrameParser* parser = parserOf(cursor.sample());
    if (parser == nullptr) return ESampleAnalyzerResult::UnableToEvaluate;
    if (parser->examineFrame(cursor.frameInfo(0), nullptr)) {
      ++validated;
      if (failed == 0) ++leading;
      continue;
    }
    if (FVerboseDebug)
      LOG_TRACE << std::hex << "Frame validation failed: " << Label("FrameInfo") << cursor.frameInfo(0) << kSpace
                << Label("FFile") << FFile;
    ++failed;
    if (failed > kMaxFailures && static_cast<double>(failed) > static_cast<double>(validated) * kMaxFailureRatio) {
      if (FVerboseDebug)
        LOG_TRACE << std::hex << "Too many frame validation fails. " << Label("FailedFrameCount") << failed << kSpace
                  << Label("ValidatedFrameCount") << validated;
      break;
    }
  }
  const ESampleAnalyzerResult result = validated == 0 ? ESampleAnalyzerResult::UnableToEvaluate
                                       : failed == 0  ? ESampleAnalyzerResult::SamplesOk
                                                      : ESampleAnalyzerResult::SamplesIncorrect;
  if (FVerboseDebug)
    LOG_TRACE << std::hex << Label("FailedFrameCount") << failed << kSpace << Label("ValidatedFrameCount") << validated
              << kSpace << Label("Result") << result;
  return result;
}

// ---------------------------------------------------------------------------
// SampleAnalyzer: mdat defragmentation

bool SampleAnalyzer::maximumGap(const FileLayoutSection& mdat, std::uint64_t& maxGap) {
  const std::uint64_t unit = FView->defragBlockSize().bytes();
  const std::uint64_t begin = mdat.sourceBegin();
  const std::uint64_t length = mdat.logicalLength();
  if (!mdat.isPlacedInParent() || begin == FileLayoutSection::kUnset || length == FileLayoutSection::kUnset) {
    maxGap = FileLayoutSection::kUnset;
  } else if (mdat.hasSourceBoundaries()) {
    // A span shorter than the atom holds no foreign data at all, and its
    // difference would wrap.
    const std::uint64_t end = mdat.sourceEnd();
    maxGap = end >= begin && end - begin >= length ? mdat.definedAndUndefinedGapSum() : FileLayoutSection::kUnset;
  } else {
    // An mdat that reaches past the view's end leaves no room for gaps.
    const std::uint64_t viewSize = FView->byteSize();
    maxGap = Utils::DataView::rangeFits(begin, length, viewSize) ? viewSize - begin - length : 0;
    if (maxGap % unit != 0) {
      const std::uint64_t old = maxGap;
      maxGap = maxGap / unit * unit;
      LOG_WARNING << std::hex << "Adjusting invalid max gap size: " << Label("OldMaxGapSize") << old << kSpace
                  << Label("MaxGapSize") << maxGap;
    }
  }
  if (maxGap % unit != 0) {
    LOG_WARNING << std::hex << "Invalid max gap size: " << Label("MaxGapSize") << maxGap;
    return false;
  }
  return true;
}

bool SampleAnalyzer::defragmentMdat(FileLayoutSection& mdat) {
  if (!FReady) return false;
  const FileLayoutSection initial = mdat;
  const bool found = searchMdatGaps(mdat);
  if (found && !FUnconfirmedGap && mdat.allGapsFixed()) return true;
  // The search failed, left a guess or open gaps: a companion written by
  // turns may explain every sample.
  FileLayoutSection turns = initial;
  if (!turnsLayout(turns)) return found;
  mdat = std::move(turns);
  FUnconfirmedGap = true;
  return true;
}

bool SampleAnalyzer::searchMdatGaps(FileLayoutSection& mdat, std::uint64_t resumeAt) {
  FUnconfirmedGap = false;
  std::uint64_t maxGap = 0;
  if (!maximumGap(mdat, maxGap)) return false;

  SampleMapIterationState cursor(mdat.parentBegin(), mdat.sourceBegin(), FFile->samples()->reducedSamples());
  // The samples before `resumeAt` lie where the fixed gaps so far put them.
  while (resumeAt != 0 && !cursor.isEnd() && cursor.frameInfo(0).OffsetInSource - mdat.sourceBegin() < resumeAt)
    cursor.next();
  while (!cursor.isEnd()) {
    const FrameParser* parser = parserOf(cursor.sample());
    if (parser == nullptr) return false;
    // Every gap defined so far lies before the current sample.
    const FrameInfo& frame = cursor.frameInfo(mdat.definedGapSum());
    if (parser->examineFrame(frame, nullptr)) {
      cursor.next();
      continue;
    }
    if (FVerboseDebug)
      LOG_TRACE << std::hex << "Frame validation failed: " << Label("FrameInfo") << frame << kSpace << Label("Section")
                << mdat;
    FileLayoutSectionGap gap;
    // A gap the section refuses would leave the samples after it shifted
    // by a length it does not hold: the layout would be wrong, so it fails.
    if (!determineGap(cursor, mdat, maxGap, gap)) {
      LOG_WARNING << std::hex << "Could not reassemble mdat: " << Label("Section") << mdat;
      return false;
    }
    if (const GapAddResult added = mdat.addGap(gap); !added) {
      LOG_WARNING << std::hex << "Could not reassemble mdat: gap at 0x" << gap.offsetPossibilityBegin() << " refused ("
                  << added.name() << ") " << Label("Section") << mdat;
      return false;
    }
    if (FVerboseDebug)
      LOG_TRACE << std::hex << "Defined gap #" << std::dec << mdat.gapCount() - 1 << std::hex << ": "
                << Label("NewGap") << gap;
  }

  if (mdat.hasSourceBoundaries()) {
    if (!mdat.allGapsDefined()) {
      if (FVerboseDebug) LOG_TRACE << std::hex << "End of samples, still need a gap: " << mdat;
      // Back to the last sample; only an empty list has none.
      if (!cursor.prev()) return false;
      // The rest of the foreign data must end by the known end of the span.
      const std::uint64_t rest = mdat.undefinedGapSum();
      const FileLayoutSectionGap last(rest, finalGapEarliest(cursor, mdat, rest), mdat.sourceEnd() - rest);
      if (const GapAddResult added = mdat.addGap(last); !added) {
        LOG_WARNING << std::hex << "Could not reassemble mdat: gap at 0x" << last.offsetPossibilityBegin()
                    << " refused (" << added.name() << ") " << Label("Section") << mdat;
        return false;
      }
      if (FVerboseDebug)
        LOG_TRACE << std::hex << "Defined final gap #" << std::dec << mdat.gapCount() - 1 << std::hex << ": "
                  << Label("NewGap") << last;
    }
  } else {
    mdat.setSourceEnd(mdat.sourceBegin() + mdat.logicalLength() + mdat.definedGapSum());
    if (FVerboseDebug) LOG_TRACE << std::hex << "Set source end: " << Label("Section") << mdat;
  }

  // A movie that starts at a device position aligned beyond the reassembly
  // unit tells nothing more of where its clusters end: a gap may begin at any
  // unit boundary, so the alignment never exceeds the unit. A movie at the
  // device's first byte is aligned to every unit (alignmentOf answers 1 for 0).
  const std::uint32_t unit = FView->defragBlockSize().bytes();
  const std::uint64_t origin = FView->absoluteOffset(0);
  const std::uint32_t start = origin == 0 ? unit : std::min(alignmentOf(origin), unit);
  const std::uint32_t alignment = mdat.compatibleGapAlignment(start);
  mdat.setGapAlignment(alignment);
  narrowGapsByFrameBytes(mdat);
  const bool turns = followTurns(mdat, alignment);
  findUnconfirmedGaps(mdat);
  // Both layouts passed every check: the one chosen is a guess.
  if (turns) FUnconfirmedGap = true;
  if (FUnconfirmedGap)
    LOG_INFO << std::hex << "Gap calculation unconfirmed: a gap inside a frame may be two. " << Label("Alignment")
             << alignment << kSpace << Label("Section") << mdat;
  else if (mdat.allGapsFixed())
    LOG_INFO << std::hex << "Gap calculation exact. " << Label("Alignment") << alignment << kSpace << Label("Section")
             << mdat;
  else
    LOG_INFO << std::hex << "Gap calculation ambiguous. " << Label("Alignment") << alignment << kSpace
             << Label("Section") << mdat;
  return true;
}

bool SampleAnalyzer::determineGap(SampleMapIterationState& cursor, const FileLayoutSection& section,
                                  std::uint64_t maxGap, FileLayoutSectionGap& gap) {
  if (!FReady) {
    LOG_ERROR << std::hex << "Internal error";
    return false;
  }
  const std::uint64_t defined = section.definedGapSum();
  // Bounded by the analyzer's longest gap, as every reassembler's search is:
  // otherwise each failing sample could try every unit to the device's end.
  GapSizeIterator sizes(section, FView->defragBlockSize(), maxGap, FView->maxGapLength());

  // The sample after the failing one: a gap may split the failing sample
  // itself after the bytes its parser looked at.
  SampleMapIterationState probe = cursor;
  probe.next();
  // The list is never empty, so a probe past the last sample steps back.
  if (probe.isEnd() && !probe.prev()) return false;

  std::uint64_t length = 0;
  // A second gap close behind this one moves the samples after it again,
  // so the confirming samples cross it and refute the right size. When no
  // size is confirmed, the first one whose samples score at least a video
  // frame's check before the first refusal is taken; the walk then finds
  // the second gap at that refusal, or the mdat fails as before.
  std::uint64_t crossing = 0;
  for (std::uint64_t candidate = sizes.nextValue(); candidate != 0; candidate = sizes.nextValue()) {
    const FrameParser* parser = parserOf(probe.sample());
    if (parser == nullptr || !parser->examineFrame(probe.frameInfo(candidate + defined), nullptr)) continue;
    std::uint32_t score = 0;
    if (validateFollowingSamples(probe, candidate + defined, kConfirmSamples, kConfirmScore, &score)) {
      length = candidate;
      break;
    }
    if (crossing == 0 && score >= kCrossingScore) crossing = candidate;
  }
  if (length == 0) length = crossing;
  if (length == 0) {
    if (FVerboseDebug)
      LOG_TRACE << std::hex << "Could not determine gap #" << std::dec << section.gapCount() << std::hex << ": "
                << Label("FailingFrame") << cursor.frameInfo(defined) << kSpace << Label("Section") << section;
    return false;
  }
  cursor.next();

  const std::uint64_t latest = probe.frameInfo(defined).OffsetInSource;
  // Back to the last sample that is not where the new gap would put it.
  while (probe.prev()) {
    const FrameParser* parser = parserOf(probe.sample());
    if (parser == nullptr || !parser->examineFrame(probe.frameInfo(length + defined), nullptr)) break;
  }
  const std::uint64_t earliest = probe.frameInfo(defined).OffsetInSource;
  gap = FileLayoutSectionGap(length, earliest, latest);
  return true;
}

bool SampleAnalyzer::placementInsideSample(const FileLayoutSection& mdat, std::uint64_t shift,
                                           std::uint64_t placement, std::uint64_t step) const {
  const SampleCollection::SampleList& samples = FFile->samples()->reducedSamples();
  const std::uint64_t base = mdat.sourceBegin() + shift;
  if (placement <= base) return false;
  const std::uint64_t logical = placement - base + mdat.parentBegin();
  const auto* holder = sampleAtOrBefore(samples, logical);
  if (holder == nullptr) return false;
  const auto& [offset, sample] = *holder;
  if (offset >= logical || logical - offset >= sample.size) return false;
  // Every sample that begins is checked where the gaps put it, so a cluster
  // of the movie that a gap hides holds few sample starts, each of which
  // passed on foreign data: short frames (audio) would have to pass by the
  // dozen, a few long ones pass on a companion recording of the same
  // camera, whose frames look alike.
  if (sample.size < step / 4) return false;
  // An H.264 or HEVC frame was rebuilt around the gap and judged whole by
  // narrowGapsByFrameBytes; any other frame's bytes no check read.
  const FrameParser* parser = parserOf(sample);
  return parser == nullptr || !parser->judgesRebuiltFrames() || sample.size > kMaxSplitFrame;
}

void SampleAnalyzer::findUnconfirmedGaps(const FileLayoutSection& mdat) {
  // A gap between two samples holds no sample's bytes, so nothing of the
  // movie can hide in it. A gap inside a frame is placed only by the
  // samples around that frame: when it is longer than a placement step,
  // the same samples pass if the foreign data lies in two runs with a
  // cluster of the frame between them, and the frame's bytes, which no
  // check reads whole, cannot tell the two apart.
  FUnconfirmedGap = false;
  const std::uint64_t step = mdat.gapAlignment() == 0 ? 1 : mdat.gapAlignment();
  std::uint64_t shift = 0;
  std::uint64_t budget = kMaxNarrowingBytes;
  for (const FileLayoutSectionGap& gap : mdat) {
    const std::uint64_t begin = gap.offsetPossibilityBegin();
    const std::uint64_t end = gap.offsetPossibilityEnd();
    if (gap.length() > step && begin != FileLayoutSection::kUnset && end != FileLayoutSection::kUnset &&
        (placementInsideSample(mdat, shift, begin, step) || placementInsideSample(mdat, shift, end, step) ||
         splitGapFitsFrame(mdat, shift, gap.length(), begin, step, budget) ||
         (end != begin && splitGapFitsFrame(mdat, shift, gap.length(), end, step, budget)))) {
      if (FVerboseDebug) LOG_TRACE << std::hex << "Gap inside a frame, unconfirmed: " << Label("Gap") << gap;
      FUnconfirmedGap = true;
      return;
    }
    shift += gap.length();
  }
  if (longGapMayBeTwo(mdat, step, budget)) FUnconfirmedGap = true;
}

bool SampleAnalyzer::splitGapFitsFrame(const FileLayoutSection& mdat, std::uint64_t shift, std::uint64_t length,
                                       std::uint64_t placement, std::uint64_t step, std::uint64_t& budget) {
  const SampleCollection::SampleList& samples = FFile->samples()->reducedSamples();
  const std::uint64_t base = mdat.sourceBegin() + shift;
  if (placement <= base || step == 0) return false;
  const std::uint64_t logical = placement - base + mdat.parentBegin();
  const auto* holder = sampleAtOrBefore(samples, logical);
  if (holder == nullptr) return false;
  const auto& [offset, sample] = *holder;
  if (offset < mdat.parentBegin() || offset >= logical || logical - offset >= sample.size) return false;
  const FrameParser* parser = parserOf(sample);
  // Other frames are flagged by placementInsideSample; short ones hide no step.
  if (parser == nullptr || !parser->judgesRebuiltFrames() || sample.size > kMaxSplitFrame || sample.size < step / 4)
    return false;
  const std::uint64_t begin = offset - mdat.parentBegin() + base;
  const std::uint64_t end = begin + sample.size;  // where the frame ends without this gap
  std::vector<std::uint8_t> bytes;
  const auto append = [&](std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t at = from; at < to;) {
      const auto chunk = static_cast<std::uint32_t>(std::min<std::uint64_t>(to - at, 4096));
      const std::uint8_t* data = FView->data(at, chunk);
      if (data == nullptr) return false;
      bytes.insert(bytes.end(), data, data + chunk);
      at += chunk;
    }
    return true;
  };
  // A first gap of `first` bytes at up to a few steps before the placement,
  // `own` bytes of the movie, then the rest of the gap: the frame's bytes in
  // the same span [begin, end + length) with other steps taken as its own.
  constexpr std::uint64_t kMaxSteps = 4;
  for (std::uint64_t back = 0; back <= kMaxSteps * step && placement - back > begin; back += step) {
    const std::uint64_t gap = placement - back;
    for (std::uint64_t first = step; first < length && first <= kMaxSteps * step; first += step) {
      for (std::uint64_t own = step; own <= kMaxSteps * step && gap + own < end; own += step) {
        if (budget < sample.size) return false;
        budget -= sample.size;
        bytes.clear();
        if (!append(begin, gap) || !append(gap + first, gap + first + own) ||
            !append(gap + length + own, end + length))
          return false;
        if (parser->rebuiltFrameWellFormed(bytes.data(), bytes.size())) {
          if (FVerboseDebug)
            LOG_TRACE << std::hex << "Gap inside a frame may be two: " << Label("Placement") << placement << kSpace
                      << Label("First") << gap << kSpace << Label("Length") << first << kSpace << Label("Own") << own;
          return true;
        }
      }
    }
  }
  return false;
}

bool SampleAnalyzer::placementFitsFrame(const FileLayoutSection& mdat, std::uint64_t shift, std::uint64_t length,
                                        std::uint64_t placement, std::uint64_t previousGapEnd, std::uint64_t nextGap,
                                        std::uint64_t& budget) {
  const SampleCollection::SampleList& samples = FFile->samples()->reducedSamples();
  const std::uint64_t base = mdat.sourceBegin() + shift;
  if (placement < base) return true;
  // The sample that holds the placement: the last one starting before it.
  const std::uint64_t logical = placement - base + mdat.parentBegin();
  const auto* holder = sampleAtOrBefore(samples, logical);
  if (holder == nullptr) return true;
  const auto& [offset, sample] = *holder;
  if (offset < mdat.parentBegin()) return true;
  const std::uint64_t begin = offset - mdat.parentBegin() + base;
  const std::uint64_t end = begin + sample.size;
  // Only a frame whose format judges rebuilt frames (H.264, HEVC), split by
  // this gap alone, says anything here.
  const FrameParser* parser = parserOf(sample);
  if (parser == nullptr || !parser->judgesRebuiltFrames() || placement <= begin || placement >= end || sample.size > kMaxSplitFrame) return true;
  // Another gap that may lie inside the frame would move part of its bytes.
  if (begin < previousGapEnd || (nextGap != FileLayoutSection::kUnset && end + length > nextGap)) return true;
  if (budget < sample.size) return true;
  budget -= sample.size;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(sample.size);
  // The frame as this placement rebuilds it: its bytes before the gap, then
  // those behind it, read in pieces the view's cache can answer.
  const std::pair<std::uint64_t, std::uint64_t> pieces[] = {{begin, placement}, {placement + length, end + length}};
  for (const auto& [from, to] : pieces) {
    for (std::uint64_t at = from; at < to;) {
      const std::uint32_t chunk = static_cast<std::uint32_t>(std::min<std::uint64_t>(to - at, 4096));
      const std::uint8_t* data = FView->data(at, chunk);
      if (data == nullptr) return true;
      bytes.insert(bytes.end(), data, data + chunk);
      at += chunk;
    }
  }
  return parser->rebuiltFrameWellFormed(bytes.data(), bytes.size());
}

void SampleAnalyzer::narrowGapsByFrameBytes(FileLayoutSection& mdat) {
  // An H.264 or HEVC frame that a gap splits is rebuilt with foreign bytes in it at
  // every placement but the right one. Placements whose frame breaks the
  // emulation prevention rules are dropped from either end of the range
  // (a range stays one run of placements); random foreign bytes seldom
  // break them, but the zeros of wiped clusters and most files' do.
  const std::uint64_t step = mdat.gapAlignment() == 0 ? 1 : mdat.gapAlignment();
  std::uint64_t shift = 0;
  std::uint64_t previousGapEnd = 0;
  std::size_t index = 0;
  for (auto gap = mdat.begin(); gap != mdat.end(); ++gap, ++index) {
    const std::uint64_t length = gap->length();
    const std::uint64_t begin = gap->offsetPossibilityBegin();
    const std::uint64_t end = gap->offsetPossibilityEnd();
    const auto next = std::next(gap);
    const std::uint64_t nextGap = next == mdat.end() ? FileLayoutSection::kUnset : next->offsetPossibilityBegin();
    if (!gap->fixed() && begin != FileLayoutSection::kUnset && end != FileLayoutSection::kUnset) {
      std::uint64_t budget = kMaxNarrowingBytes;
      const auto fits = [&](std::uint64_t placement) {
        return placementFitsFrame(mdat, shift, length, placement, previousGapEnd, nextGap, budget);
      };
      std::uint64_t first = begin;
      while (first <= end && !fits(first)) first += step;
      if (first <= end) {
        std::uint64_t last = end;
        while (last > first && !fits(last)) last -= step;
        if (first != begin || last != end) {
          if (FVerboseDebug)
            LOG_TRACE << std::hex << "Narrowed gap #" << std::dec << index << std::hex << " by the frame it splits: "
                      << Label("Begin") << first << kSpace << Label("End") << last << kSpace << Label("Gap") << *gap;
          mdat.narrowGap(index, first, last);
        }
      }
    }
    shift += length;
    previousGapEnd = gap->offsetPossibilityEnd() + length;
  }
}

std::uint64_t SampleAnalyzer::finalGapEarliest(SampleMapIterationState cursor, const FileLayoutSection& mdat,
                                               std::uint64_t rest) const {
  const std::uint64_t defined = mdat.definedGapSum();
  // The last samples passed where they lie unbroken, but a short sample
  // with a weak check (an AAC frame: 7 bits) also passes on foreign data,
  // wiped clusters above all. Every trailing sample that also passes behind
  // the rest of the gap may lie there; the gap begins after the start of
  // the last one that does not, as a gap found inside the samples does.
  // Never before the previous gap, whose samples the shift does not place.
  const std::uint64_t floor =
      mdat.gapsEmpty() ? 0 : mdat.gapsBack().offsetPossibilityBegin() + mdat.gapsBack().length() + 1;
  std::uint64_t earliest = cursor.frameInfo(defined).OffsetInSource;
  for (;;) {
    const FrameParser* parser = parserOf(cursor.sample());
    if (parser == nullptr || !parser->examineFrame(cursor.frameInfo(defined + rest), nullptr)) break;
    if (!cursor.prev()) break;
    const std::uint64_t previous = cursor.frameInfo(defined).OffsetInSource;
    earliest = std::max(previous, std::min(floor, earliest));
    if (previous < floor) break;
  }
  return earliest;
}

bool SampleAnalyzer::validateFollowingSamples(const SampleMapIterationState& cursor, std::uint64_t shift,
                                              std::uint32_t count, std::uint32_t neededScore,
                                              std::uint32_t* scoreBeforeRefusal) const {
  SampleMapIterationState probe = cursor;
  std::uint32_t score = 0;
  for (std::uint32_t i = 0; i < count; ++i, probe.next()) {
    if (probe.isEnd()) return true;
    const FrameParser* parser = parserOf(probe.sample());
    std::uint32_t confirmed = 0;
    if (parser == nullptr || !parser->examineFrame(probe.frameInfo(shift), &confirmed)) {
      if (scoreBeforeRefusal != nullptr) *scoreBeforeRefusal = score;
      return false;
    }
    score += confirmed;
    if (score >= neededScore) return true;
  }
  return true;
}

void SampleAnalyzer::log(Log::ObjectLogger& logger) const { Log::logField(logger, "FFile", FFile); }

}  // namespace ContentRecognition::QuickTime

// The second look at a layout the gap search calls exact: each gap longer
// than a placement step is tried as two shorter gaps with some of the
// movie's own steps between them. Written by turns with another movie
// (a camera's main recording and its companion), a 4 KiB card holds one
// foreign unit between each two of the movie's; a short sample that passes
// its weak check on the other movie's bytes lets the search merge two such
// gaps into one of two units. When the split layout passes every check
// that reads the bytes it moves, the two layouts cannot be told apart and
// the movie is a guess, never exact.

#include "Defragmenter/FileLayoutSection.h"
#include "Defragmenter/FileLayoutSectionGap.h"
#include "Defragmenter/DefragContentAnalyzer.h"
#include "Defragmenter/QuickTime/Impl/FrameParser.h"
#include "Defragmenter/QuickTime/Impl/LogicalFile.h"
#include "Defragmenter/QuickTime/Impl/SampleAnalyzer.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace ContentRecognition::QuickTime {

namespace {

using SplitLabel = Log::ObjectLogLineLabel;

// Placements tried: the first part up to this many steps before the
// found gap, this many steps long at most, this many own steps between.
constexpr std::uint64_t kSplitSteps = 4;
// Frames rebuilt whole to judge a split layout: this size at most.
constexpr std::uint64_t kMaxSplitJudgedFrame = 4 << 20;

// Where bytes of the mdat lie in the source when it starts at `FSource`
// and the gaps (in source order) hold foreign data; asked for offsets that
// never go down, it passes each gap once.
struct SplitCursor {
  std::uint64_t FSource;
  const std::vector<SampleAnalyzer::PlacedGap>* FGaps;
  std::size_t FNext = 0;
  std::uint64_t FShift = 0;

  std::uint64_t sourceOf(std::uint64_t offset) {
    std::uint64_t at = Utils::satAdd(Utils::satAdd(FSource, offset), FShift);
    while (FNext < FGaps->size() && at >= (*FGaps)[FNext].at) {
      FShift = Utils::satAdd(FShift, (*FGaps)[FNext].length);
      at = Utils::satAdd(at, (*FGaps)[FNext].length);
      ++FNext;
    }
    return at;
  }
  // Own bytes from `at` (as sourceOf answered) to the next gap.
  std::uint64_t runLeft(std::uint64_t at) const {
    return FNext < FGaps->size() ? (*FGaps)[FNext].at - at : ~std::uint64_t{0};
  }
};

}  // namespace

bool SampleAnalyzer::splitLayoutPasses(const FileLayoutSection& mdat, const std::vector<PlacedGap>& gaps,
                                       std::uint64_t from, std::uint64_t to, std::uint64_t& budget,
                                       std::uint64_t* failedAt) const {
  const SampleCollection::SampleList& samples = FFile->samples()->reducedSamples();
  const std::uint64_t parent = mdat.parentBegin();
  const std::uint64_t source = mdat.sourceBegin();
  // The first sample that may reach into [from, to): the one holding `from`.
  auto it = std::upper_bound(samples.begin(), samples.end(), Utils::satAdd(parent, from),
                             [](std::uint64_t value, const auto& sample) { return value < sample.first; });
  if (it != samples.begin()) --it;
  // Samples come in offset order: the gaps before one lie before the next.
  SplitCursor cursor{source, &gaps};
  std::vector<std::uint8_t> bytes;
  for (; it != samples.end() && it->first < Utils::satAdd(parent, to); ++it) {
    const auto& [logical, sample] = *it;
    if (logical < parent || sample.size == 0) continue;
    const std::uint64_t offset = logical - parent;
    if (Utils::satAdd(offset, sample.size) <= from) continue;
    const FrameParser* parser = parserOf(sample);
    if (parser == nullptr) return false;
    const std::uint64_t begin = cursor.sourceOf(offset);
    // Whether a gap of this layout splits the sample.
    SplitCursor inside = cursor;
    const bool split = inside.sourceOf(offset + sample.size - 1) - begin != sample.size - 1;
    const bool rebuild = split && sample.size <= kMaxSplitJudgedFrame &&
                         (parser->judgesRebuiltFrames() || (offset >= from && parser->examinesRebuiltFrames()));
    if (offset >= from && !(rebuild && parser->examinesRebuiltFrames())) {
      FrameInfo frame;
      frame.OffsetInSource = begin;
      frame.Size = sample.size;
      if (!parser->examineFrame(frame, nullptr)) {
        if (failedAt != nullptr) *failedAt = begin;
        return false;
      }
    }
    if (!rebuild) continue;
    // The sample's bytes as this layout gathers them.
    if (budget < sample.size) return true;
    budget -= sample.size;
    bytes.clear();
    inside = cursor;
    for (std::uint64_t done = 0; done < sample.size;) {
      const std::uint64_t at = inside.sourceOf(offset + done);
      const std::uint64_t run = std::min(sample.size - done, inside.runLeft(at));
      const auto chunk = static_cast<std::uint32_t>(std::min<std::uint64_t>(run, 4096));
      const std::uint8_t* data = FView->data(at, chunk);
      if (data == nullptr) return false;
      bytes.insert(bytes.end(), data, data + chunk);
      done += chunk;
    }
    const bool examined = !(offset >= from && parser->examinesRebuiltFrames()) ||
                          parser->examineRebuiltFrame(bytes.data(), bytes.size());
    if (!examined || (parser->judgesRebuiltFrames() && !parser->rebuiltFrameWellFormed(bytes.data(), bytes.size()))) {
      if (failedAt != nullptr) *failedAt = begin;
      return false;
    }
  }
  return true;
}

bool SampleAnalyzer::longGapMayBeTwo(const FileLayoutSection& mdat, std::uint64_t step, std::uint64_t& budget) const {
  if (step == 0 || !mdat.allGapsFixed()) return false;
  std::vector<PlacedGap> gaps;
  for (const FileLayoutSectionGap& gap : mdat) {
    if (gap.offsetPossibilityBegin() == FileLayoutSection::kUnset) return false;
    gaps.push_back({gap.offsetPossibilityBegin(), gap.length()});
  }
  const std::uint64_t source = mdat.sourceBegin();
  const std::uint64_t sourceEnd = mdat.hasSourceBoundaries() ? mdat.sourceEnd() : FileLayoutSection::kUnset;
  std::uint64_t shift = 0;
  for (std::size_t i = 0; i < gaps.size(); shift += gaps[i].length, ++i) {
    const auto [at, length] = gaps[i];
    if (length <= step) continue;
    const std::uint64_t previousEnd = i == 0 ? source : gaps[i - 1].at + gaps[i - 1].length;
    const std::uint64_t nextAt = i + 1 < gaps.size() ? gaps[i + 1].at : sourceEnd;
    if (at < source + shift) continue;
    for (std::uint64_t back = 0; back <= kSplitSteps * step && back <= at && at - back > previousEnd;
         back += step) {
      const std::uint64_t firstAt = at - back;
      for (std::uint64_t first = step; first < length && first <= kSplitSteps * step; first += step) {
        for (std::uint64_t own = step; own <= kSplitSteps * step; own += step) {
          const std::uint64_t secondAt = firstAt + first + own;
          const std::uint64_t end = secondAt + (length - first);
          if (nextAt != FileLayoutSection::kUnset && end > nextAt) break;
          std::vector<PlacedGap> split = gaps;
          split[i] = {firstAt, first};
          split.insert(split.begin() + static_cast<std::ptrdiff_t>(i) + 1, PlacedGap{secondAt, length - first});
          // Bytes of the mdat the two layouts place differently.
          const std::uint64_t from = firstAt - source - shift;
          const std::uint64_t to = std::max(at + length, end) - source - shift - length;
          if (splitLayoutPasses(mdat, split, from, to, budget)) {
            if (FVerboseDebug)
              LOG_TRACE << std::hex << "Gap may be two: " << SplitLabel("Placement") << at << " "
                        << SplitLabel("Length") << length << " " << SplitLabel("First") << firstAt << " "
                        << SplitLabel("FirstLength") << first << " " << SplitLabel("Own") << own;
            return true;
          }
        }
      }
    }
  }
  return false;
}

}  // namespace ContentRecognition::QuickTime

namespace ContentRecognition::QuickTime {

namespace {

// A layout keeps to turns when it has this many gaps at least, and the
// most common gap length and the most common run of own bytes between
// gaps each account for this share of them at least.
constexpr std::size_t kMinTurnGaps = 8;
constexpr double kMinTurnShare = 0.75;

// The most common value and how often it comes.
std::pair<std::uint64_t, std::size_t> commonestTurn(const std::vector<std::uint64_t>& values) {
  std::map<std::uint64_t, std::size_t> counts;
  for (const std::uint64_t value : values) ++counts[value];
  std::pair<std::uint64_t, std::size_t> best{0, 0};
  for (const auto& [value, count] : counts)
    if (count > best.second) best = {value, count};
  return best;
}

}  // namespace

bool SampleAnalyzer::followTurns(FileLayoutSection& mdat, std::uint64_t step) {
  if (step == 0 || !mdat.allGapsFixed() || !mdat.hasSourceBoundaries() || mdat.gapCount() < kMinTurnGaps)
    return false;
  std::vector<PlacedGap> gaps;
  for (const FileLayoutSectionGap& gap : mdat) gaps.push_back({gap.offsetPossibilityBegin(), gap.length()});
  std::vector<std::uint64_t> lengths;
  std::vector<std::uint64_t> owns;
  for (std::size_t i = 0; i < gaps.size(); ++i) {
    lengths.push_back(gaps[i].length);
    if (i > 0) owns.push_back(gaps[i].at - (gaps[i - 1].at + gaps[i - 1].length));
  }
  const auto [turn, turnCount] = commonestTurn(lengths);
  const auto [own, ownCount] = commonestTurn(owns);
  if (turn == 0 || own == 0 || turnCount < kMinTurnShare * lengths.size() || ownCount < kMinTurnShare * owns.size())
    return false;
  // Each longer gap, one after another, as a turn's gap at its place in the
  // rhythm (own bytes after the previous gap), own bytes, and the rest.
  const std::uint64_t source = mdat.sourceBegin();
  std::uint64_t budget = kMaxSplitJudgedFrame * 16;
  bool changed = false;
  std::uint64_t shift = 0;
  for (std::size_t i = 0; i < gaps.size(); shift += gaps[i].length, ++i) {
    const auto [at, length] = gaps[i];
    if (length <= turn || length % turn != 0 || i == 0) continue;
    const std::uint64_t previousEnd = gaps[i - 1].at + gaps[i - 1].length;
    const std::uint64_t firstAt = previousEnd + own;
    if (firstAt > at) continue;
    const std::uint64_t secondAt = firstAt + turn + own;
    const std::uint64_t end = secondAt + length - turn;
    const std::uint64_t nextAt = i + 1 < gaps.size() ? gaps[i + 1].at : mdat.sourceEnd();
    if (end > nextAt || firstAt - source < shift) continue;
    std::vector<PlacedGap> split = gaps;
    split[i] = {firstAt, turn};
    split.insert(split.begin() + static_cast<std::ptrdiff_t>(i) + 1, PlacedGap{secondAt, length - turn});
    const std::uint64_t from = firstAt - source - shift;
    const std::uint64_t to = std::max(at + length, end) - source - shift - length;
    if (!splitLayoutPasses(mdat, split, from, to, budget)) continue;
    if (FVerboseDebug)
      LOG_TRACE << std::hex << "Gap taken as turns: " << SplitLabel("Placement") << at << " " << SplitLabel("Length")
                << length << " " << SplitLabel("First") << firstAt << " " << SplitLabel("Turn") << turn;
    gaps = std::move(split);
    changed = true;
    // The rest is looked at as the next gap, in the rhythm again.
  }
  if (!changed) return false;
  FileLayoutSection rebuilt =
      FileLayoutSection::createWithGaps(source, mdat.sourceEnd(), mdat.parentBegin(), mdat.logicalLength());
  rebuilt.setVerboseDebug(mdat.verboseDebug());
  for (const PlacedGap& gap : gaps)
    if (!rebuilt.addGap(FileLayoutSectionGap(gap.length, gap.at, gap.at))) return false;
  rebuilt.setGapAlignment(mdat.gapAlignment());
  if (!rebuilt.allGapsDefined() || !rebuilt.allGapsFixed()) return false;
  mdat = std::move(rebuilt);
  return true;
}

}  // namespace ContentRecognition::QuickTime

namespace ContentRecognition::QuickTime {

namespace {

// Turns tried: the companion's and the movie's runs up to this many units.
constexpr std::uint64_t kMaxTurnUnits = 3;
// Where the companion's turns may stop, tried at this many gaps at most.
constexpr std::size_t kMaxTurnStops = 16;
// Turns a layout of an mdat whose end the next fragment gives needs.
constexpr std::size_t kMinKnownEndTurnGaps = 2;
// Window checks a movie's search of turns through holes may make (one
// rhythm of turns at most the second), and
// the longest run of a third file's units one turn may hold besides.
constexpr std::uint64_t kMaxHoleChecks = 1 << 16;
constexpr std::uint64_t kMaxHoleCandidateChecks = 1 << 12;
constexpr std::uint64_t kMaxHoleUnits = 64;
// Times the gap search takes over where the companion may have stopped
// (per rhythm), and the window checks each costs of the movie's (at most
// eight a movie) and of the rhythm's.
constexpr std::size_t kMaxHoleHandOvers = 4;
constexpr std::uint64_t kHoleHandOverChecks = kMaxHoleChecks / 8;

}  // namespace

bool SampleAnalyzer::turnsLayout(FileLayoutSection& mdat) {
  const std::uint64_t unit = FView->defragBlockSize().bytes();
  const std::uint64_t source = mdat.sourceBegin();
  const std::uint64_t length = mdat.logicalLength();
  if (!FReady || unit == 0 || !mdat.isPlacedInParent() || source == FileLayoutSection::kUnset ||
      length == FileLayoutSection::kUnset || length == 0)
    return false;
  const bool bounded = mdat.hasSourceBoundaries();
  if (bounded && (mdat.sourceEnd() < source || mdat.sourceEnd() - source < length)) return false;
  const std::uint64_t foreign = bounded ? mdat.sourceEnd() - source - length : 0;
  if (foreign % unit != 0) return false;
  const std::uint64_t viewSize = FView->byteSize();
  // The first unit boundary after the mdat's start, on the device's grid.
  const std::uint64_t absolute = FView->absoluteOffset(source);
  const std::uint64_t boundary = source + (unit - absolute % unit) % unit;
  std::uint64_t budget = kMaxSplitJudgedFrame * 16;
  std::vector<PlacedGap> found;
  std::size_t passing = 0;
  // No run of foreign data longer than the analyzer's longest gap.
  const std::uint64_t longest = FView->maxGapLength();
  for (std::uint64_t turn = unit; turn <= kMaxTurnUnits * unit && turn <= longest; turn += unit) {
    if (bounded && foreign % turn != 0) continue;
    for (std::uint64_t own = unit; own <= kMaxTurnUnits * unit; own += unit) {
      for (std::uint64_t first = boundary; first < boundary + own; first += unit) {
        // Turns from `first` on, `stop` of them (all the movie holds when 0).
        const auto layout = [&](std::size_t stop, std::vector<PlacedGap>& gaps) {
          gaps.clear();
          std::uint64_t ownBytes = first - source;
          std::uint64_t placed = 0;
          for (std::uint64_t at = first; ownBytes < length; at += turn + own) {
            if ((bounded && placed + turn > foreign) || (stop != 0 && gaps.size() == stop)) break;
            if (at > viewSize) return false;
            gaps.push_back({at, turn});
            placed += turn;
            ownBytes += own;
          }
          if (bounded && placed < foreign) {
            // The rest of the foreign data after the movie's last bytes.
            const std::uint64_t end = mdat.sourceEnd() - (foreign - placed);
            if (!gaps.empty() && end < gaps.back().at + gaps.back().length) return false;
            if (foreign - placed > longest) return false;
            gaps.push_back({end, foreign - placed});
          }
          return !bounded || placed <= foreign;
        };
        std::vector<PlacedGap> gaps;
        if (!layout(0, gaps)) continue;
        std::uint64_t failed = 0;
        bool passes = splitLayoutPasses(mdat, gaps, 0, length, budget, &failed);
        // The companion may have stopped sooner: its turns end at a gap
        // before the first sample that fails.
        std::size_t stop = 0;
        while (stop < gaps.size() && gaps[stop].at < failed) ++stop;
        for (std::size_t tries = 0; !passes && !bounded && stop > 0 && tries < kMaxTurnStops; ++tries, --stop) {
          if (!layout(stop, gaps)) break;
          passes = splitLayoutPasses(mdat, gaps, 0, length, budget);
        }
        // A few gaps that happen to keep a rhythm are no turns: over a few
        // samples with weak checks (or none, as PCM sound has) many layouts
        // pass, and an open layout's placements hold the right one.
        // Between two fragments the foreign data's length is known: turns
        // that place all of it in whole runs need not be eight.
        const bool known = FEndKnownByNextFragment && bounded && gaps.size() >= kMinKnownEndTurnGaps &&
                           std::all_of(gaps.begin(), gaps.end(), [turn](const PlacedGap& g) { return g.length == turn; });
        if (!passes || (gaps.size() < kMinTurnGaps && !known)) continue;
        if (FVerboseDebug)
          LOG_TRACE << std::hex << "Layout by turns passes: " << SplitLabel("First") << first << " "
                    << SplitLabel("Turn") << turn << " " << SplitLabel("Own") << own << " "
                    << SplitLabel("Gaps") << gaps.size();
        if (passing++ == 0) found = gaps;
      }
    }
  }
  if (passing == 0) {
    // Turns through a card's holes: some turns longer by a third file's units.
    std::uint64_t checks = kMaxHoleChecks;
    for (std::uint64_t turn = unit; turn <= kMaxTurnUnits * unit && turn <= longest; turn += unit)
      for (std::uint64_t own = unit; own <= kMaxTurnUnits * unit; own += unit)
        for (std::uint64_t first = boundary; first < boundary + own && checks > 0; first += unit) {
          FileLayoutSection holes = mdat;
          if (!turnsThroughHoles(holes, turn, own, first, checks, budget)) continue;
          LOG_INFO << std::hex << "Gap calculation by turns through holes, a guess: " << SplitLabel("Turn") << turn
                   << " " << SplitLabel("Own") << own << " " << SplitLabel("Section") << holes;
          mdat = std::move(holes);
          return true;
        }
    return false;
  }
  std::uint64_t sum = 0;
  for (const PlacedGap& gap : found) sum += gap.length;
  const std::uint64_t end = bounded ? mdat.sourceEnd() : source + length + sum;
  FileLayoutSection rebuilt = FileLayoutSection::createWithGaps(source, end, mdat.parentBegin(), length);
  rebuilt.setVerboseDebug(mdat.verboseDebug());
  for (const PlacedGap& gap : found)
    if (!rebuilt.addGap(FileLayoutSectionGap(gap.length, gap.at, gap.at))) return false;
  if (!rebuilt.allGapsDefined() || !rebuilt.allGapsFixed()) return false;
  rebuilt.setGapAlignment(rebuilt.compatibleGapAlignment(static_cast<std::uint32_t>(unit)));
  LOG_INFO << std::hex << "Gap calculation by turns, a guess: " << SplitLabel("Layouts") << passing << " "
           << SplitLabel("Section") << rebuilt;
  mdat = std::move(rebuilt);
  return true;
}

bool SampleAnalyzer::turnsThroughHoles(FileLayoutSection& mdat, std::uint64_t turn, std::uint64_t own,
                                       std::uint64_t first, std::uint64_t& checks, std::uint64_t& budget) {
  const std::uint64_t unit = FView->defragBlockSize().bytes();
  const std::uint64_t source = mdat.sourceBegin();
  const std::uint64_t length = mdat.logicalLength();
  const std::uint64_t longest = FView->maxGapLength();
  if (unit == 0 || turn == 0 || own == 0 || first < source || turn > longest) return false;
  const bool bounded = mdat.hasSourceBoundaries();
  const std::uint64_t foreign = bounded ? mdat.sourceEnd() - source - length : 0;
  const std::uint64_t viewSize = FView->byteSize();
  const std::uint64_t most = std::min(kMaxHoleUnits, (longest - turn) / unit);
  const SampleCollection::SampleList& samples = FFile->samples()->reducedSamples();
  const std::uint64_t parent = mdat.parentBegin();
  // Where the sample holding offset `x` of the mdat begins (x itself in
  // no sample's bytes): the frames after it reach past x.
  const auto sampleStart = [&](std::uint64_t x) {
    auto it = std::upper_bound(samples.begin(), samples.end(), Utils::satAdd(parent, x),
                               [](std::uint64_t value, const auto& sample) { return value < sample.first; });
    if (it == samples.begin()) return std::uint64_t{0};
    --it;
    return it->first >= parent ? it->first - parent : 0;
  };
  // Own bytes before turn i; the turns' lengths only move where they lie.
  const std::uint64_t lead = first - source;
  const auto ownBefore = [&](std::size_t i) { return Utils::satAdd(lead, Utils::satMul(own, i)); };
  if (lead >= length) return false;

  std::vector<PlacedGap> gaps;
  std::vector<std::uint64_t> extras;
  std::uint64_t placed = 0;
  std::uint64_t extra = 0;
  std::size_t handOvers = 0;
  // Turns before the last one whose frames were read stay as they are.
  std::size_t floor = 0;
  std::uint64_t left = std::min(checks, kMaxHoleCandidateChecks);
  while (left > 0 && checks > 0) {
    const std::size_t i = gaps.size();
    const std::uint64_t logical = ownBefore(i);
    if (logical >= length) {
      // Every sample lies before the next turn.
      if (gaps.size() < kMinTurnGaps) return false;
      std::vector<PlacedGap> all = gaps;
      if (bounded && placed < foreign) {
        const std::uint64_t end = mdat.sourceEnd() - (foreign - placed);
        if (end < all.back().at + all.back().length || foreign - placed > longest) return false;
        all.push_back({end, foreign - placed});
      }
      const std::uint64_t end = bounded ? mdat.sourceEnd() : source + length + placed;
      FileLayoutSection rebuilt = FileLayoutSection::createWithGaps(source, end, parent, length);
      rebuilt.setVerboseDebug(mdat.verboseDebug());
      for (const PlacedGap& gap : all)
        if (!rebuilt.addGap(FileLayoutSectionGap(gap.length, gap.at, gap.at))) return false;
      if (!rebuilt.allGapsDefined() || !rebuilt.allGapsFixed()) return false;
      rebuilt.setGapAlignment(rebuilt.compatibleGapAlignment(static_cast<std::uint32_t>(unit)));
      mdat = std::move(rebuilt);
      return true;
    }
    if (extra > most) {
      // No turn fits here: the companion may have stopped before it, and
      // the movie goes on by itself around whatever else lies between.
      if (i >= kMinTurnGaps && handOvers < kMaxHoleHandOvers) {
        ++handOvers;
        // A whole gap search: the movie's budget allows a few.
        checks -= std::min(checks, kHoleHandOverChecks);
        left -= std::min(left, kMaxHoleCandidateChecks / 8);
        FileLayoutSection rest = mdat;
        bool added = true;
        for (const PlacedGap& gap : gaps)
          added = added && static_cast<bool>(rest.addGap(FileLayoutSectionGap(gap.length, gap.at, gap.at)));
        if (added && searchMdatGaps(rest, ownBefore(i - 1)) && rest.allGapsDefined() && rest.allGapsFixed()) {
          // The whole layout as laid, read once more.
          std::vector<PlacedGap> all;
          for (const FileLayoutSectionGap& gap : rest) all.push_back({gap.offsetPossibilityBegin(), gap.length()});
          if (splitLayoutPasses(rest, all, 0, length, budget)) {
            mdat = std::move(rest);
            return true;
          }
        }
      }
      if (gaps.empty() || i - 1 < floor) return false;
      placed -= gaps.back().length;
      gaps.pop_back();
      extra = extras.back() + 1;
      extras.pop_back();
      continue;
    }
    const std::uint64_t gapLength = turn + extra * unit;
    const std::uint64_t at = Utils::satAdd(Utils::satAdd(source, logical), placed);
    if ((bounded && placed + gapLength > foreign) || Utils::satAdd(at, gapLength) > viewSize) {
      extra = most + 1;
      continue;
    }
    --checks;
    --left;
    gaps.push_back({at, gapLength});
    // The frames that end before the next turn: the turns so far place them all.
    const std::uint64_t from = sampleStart(logical);
    const std::uint64_t next = ownBefore(i + 1);
    const std::uint64_t to = next >= length ? length : sampleStart(next);
    const bool ok = from >= to || splitLayoutPasses(mdat, gaps, from, to, budget);
    if (ok) {
      if (from < to) floor = i;
      placed += gapLength;
      extras.push_back(extra);
      extra = 0;
    } else {
      gaps.pop_back();
      ++extra;
    }
  }
  return false;
}

}  // namespace ContentRecognition::QuickTime

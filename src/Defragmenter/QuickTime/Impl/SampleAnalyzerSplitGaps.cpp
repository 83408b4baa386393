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
#include <vector>

namespace ContentRecognition::QuickTime {

namespace {

using SplitLabel = Log::ObjectLogLineLabel;

// Placements tried: the first part up to this many steps before the
// found gap, this many steps long at most, this many own steps between.
constexpr std::uint64_t kSplitSteps = 4;
// Frames rebuilt whole to judge a split layout: this size at most.
constexpr std::uint64_t kMaxSplitJudgedFrame = 4 << 20;

// Where the byte at `offset` from the mdat's start lies in the source when
// the mdat starts at `sourceBegin` and the gaps (in source order) hold
// foreign data.
std::uint64_t splitSourceOf(std::uint64_t sourceBegin, const std::vector<SampleAnalyzer::PlacedGap>& gaps,
                            std::uint64_t offset) {
  std::uint64_t at = Utils::satAdd(sourceBegin, offset);
  for (const auto& gap : gaps) {
    if (at < gap.at) break;
    at = Utils::satAdd(at, gap.length);
  }
  return at;
}

}  // namespace

bool SampleAnalyzer::splitLayoutPasses(const FileLayoutSection& mdat, const std::vector<PlacedGap>& gaps,
                                       std::uint64_t from, std::uint64_t to, std::uint64_t& budget) const {
  const SampleCollection::SampleList& samples = FFile->samples()->reducedSamples();
  const std::uint64_t parent = mdat.parentBegin();
  const std::uint64_t source = mdat.sourceBegin();
  // The first sample that may reach into [from, to): the one holding `from`.
  auto it = std::upper_bound(samples.begin(), samples.end(), Utils::satAdd(parent, from),
                             [](std::uint64_t value, const auto& sample) { return value < sample.first; });
  if (it != samples.begin()) --it;
  std::vector<std::uint8_t> bytes;
  for (; it != samples.end() && it->first < Utils::satAdd(parent, to); ++it) {
    const auto& [logical, sample] = *it;
    if (logical < parent || sample.size == 0) continue;
    const std::uint64_t offset = logical - parent;
    if (Utils::satAdd(offset, sample.size) <= from) continue;
    const FrameParser* parser = parserOf(sample);
    if (parser == nullptr) return false;
    const std::uint64_t begin = splitSourceOf(source, gaps, offset);
    if (offset >= from) {
      FrameInfo frame;
      frame.OffsetInSource = begin;
      frame.Size = sample.size;
      if (!parser->examineFrame(frame, nullptr)) return false;
    }
    // A frame whose format judges rebuilt frames and that a gap splits:
    // its bytes as this layout gathers them.
    const std::uint64_t last = splitSourceOf(source, gaps, offset + sample.size - 1);
    if (!parser->judgesRebuiltFrames() || last - begin == sample.size - 1 || sample.size > kMaxSplitJudgedFrame)
      continue;
    if (budget < sample.size) return true;
    budget -= sample.size;
    bytes.clear();
    for (std::uint64_t done = 0; done < sample.size;) {
      const std::uint64_t at = splitSourceOf(source, gaps, offset + done);
      // The run goes on to the next gap after `at`.
      std::uint64_t run = sample.size - done;
      for (const auto& gap : gaps)
        if (gap.at > at) {
          run = std::min(run, gap.at - at);
          break;
        }
      const auto chunk = static_cast<std::uint32_t>(std::min<std::uint64_t>(run, 4096));
      const std::uint8_t* data = FView->data(at, chunk);
      if (data == nullptr) return false;
      bytes.insert(bytes.end(), data, data + chunk);
      done += chunk;
    }
    if (!parser->rebuiltFrameWellFormed(bytes.data(), bytes.size())) return false;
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

#include "Defragmenter/QuickTime/Impl/CutAudioFrames.h"

#include "Defragmenter/QuickTime/Impl/CutAacFrame.h"
#include "Defragmenter/QuickTime/Impl/MovieSetup.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace ContentRecognition::QuickTime {

namespace {

// A camera's audio chunk holds about a second of sound: far below this.
constexpr std::uint64_t maxAudioStretch = 4u << 20;
// A silent AAC frame holds a few bytes.
constexpr std::uint64_t aacSmallestFrame = 4;

// A stretch's split may try this many frames a byte, and this many at
// least; a stretch that asks more is left out (a real one asks a few a byte).
constexpr std::uint64_t splitStepsPerByte = 128;
constexpr std::uint64_t splitStepsFloor = 4u << 20;

enum : std::uint32_t { aacShortWindows = 2 };

// What joining frame `a` to the next, `b`, costs: 3 for windows out of
// order, and a 32nd of the gain's step between long windows.
double aacJoinCost(const CutAacOpening& a, const CutAacOpening& b) {
  static constexpr bool follows[4][4] = {{true, true, false, false},
                                         {false, false, true, false},
                                         {false, false, true, true},
                                         {true, true, false, false}};
  double cost = follows[a.window & 3][b.window & 3] ? 0 : 3;
  if (a.window != aacShortWindows && b.window != aacShortWindows)
    cost += std::fabs(static_cast<double>(a.gain) - static_cast<double>(b.gain)) / 32;
  return cost;
}

// The frames that fill [begin, end) best, or nothing; with `open`, the last
// frame may stop short of `end` (the recording was cut in the next).
std::optional<std::vector<CutAudioSample>> fillStretch(std::span<const std::uint8_t> media, std::uint64_t begin,
                                                       std::uint64_t end, const AudioSetup& audio, bool open) {
  const std::uint64_t largest = cutAacLargestFrame(audio.channels);
  const double mean = std::max<std::uint32_t>(audio.meanSampleSize, 1);
  const std::uint64_t length = end - begin;
  std::vector<std::optional<CutAacOpening>> opens(length);
  std::uint64_t opening = 0;
  for (std::uint64_t i = 0; i < length; ++i) {
    opens[i] = cutAacFrameOpening(media.data() + begin + i, length - i, audio.sampleRate);
    opening += opens[i] ? 1 : 0;
  }
  if (!opens[0]) return std::nullopt;
  // Each place a frame may open tries every frame size: sound has few such
  // places, bytes made to open everywhere would cost length x largest.
  if (opening > (splitStepsPerByte * length + splitStepsFloor) / std::min(largest, length)) return std::nullopt;
  // below[e][k]: how many places before k a frame opening with element e
  // may begin (a close just before it). A frame that reaches over such a
  // place is most likely two; each one passed over costs 2.
  std::vector<std::uint64_t> below[4];
  for (auto& counts : below) counts.assign(length + 1, 0);
  for (std::uint64_t k = 0; k < length; ++k)
    for (std::uint32_t e = 0; e < 4; ++e)
      below[e][k + 1] = below[e][k] + (opens[k] && opens[k]->element == e && k >= 2 &&
                                       cutAacFrameClosesAt(media, begin + k - 2, begin + k) ? 1 : 0);
  // cost[i]: the least cost of frames from begin + i on; next[i]: where
  // the first of them ends; stops[i]: the bytes from there on are a cut
  // frame, left out. A frame costs a quarter of how far its size lies from
  // the mean; its join to the next frame, which must open with the same
  // element (aacJoinCost); and 2 for each likely start of another it
  // passes over (below).
  constexpr double none = std::numeric_limits<double>::infinity();
  std::vector<double> cost(length + 1, none);
  std::vector<std::uint64_t> next(length + 1, 0);
  std::vector<bool> stops(length + 1, false);
  cost[length] = 0;
  for (std::uint64_t i = length; i-- > 0;) {
    if (!opens[i]) continue;
    const std::uint64_t farthest = std::min(length, i + largest);
    for (std::uint64_t j = i + aacSmallestFrame; j <= farthest; ++j) {
      double rest = none;
      if (j == length)
        rest = 0;
      else if (opens[j] && opens[j]->element == opens[i]->element && cost[j] != none)
        rest = cost[j] + aacJoinCost(*opens[i], *opens[j]);
      bool stop = false;
      const double left = 1.0 + static_cast<double>(length - j) / mean;
      if (open && j < length && left < rest) {
        rest = left;
        stop = true;
      }
      if (rest == none || !cutAacFrameClosesAt(media, begin + i, begin + j)) continue;
      const auto& starts = below[opens[i]->element];
      const double over = 2.0 * static_cast<double>(starts[j] - starts[i + 1]);
      const double here = std::fabs(static_cast<double>(j - i) - mean) / mean / 4 + over + rest;
      if (here < cost[i]) {
        cost[i] = here;
        next[i] = j;
        stops[i] = stop;
      }
    }
  }
  if (cost[0] == none) return std::nullopt;
  std::vector<CutAudioSample> frames;
  for (std::uint64_t i = 0; i < length;) {  // next[i] > i wherever cost[i] is finite
    frames.push_back({begin + i, static_cast<std::uint32_t>(next[i] - i)});
    if (stops[i]) break;
    i = next[i];
  }
  return frames;
}

}  // namespace

CutAudioFrames findCutAudioFrames(std::span<const std::uint8_t> media, const std::vector<CutStretch>& stretches,
                                  const AudioSetup& audio) {
  CutAudioFrames found;
  for (std::size_t s = 0; s < stretches.size(); ++s) {
    const CutStretch& stretch = stretches[s];
    if (stretch.begin >= stretch.end || stretch.end > media.size()) continue;
    const bool last = s + 1 == stretches.size() && stretch.end == media.size();
    const auto frames = stretch.end - stretch.begin > maxAudioStretch
                            ? std::nullopt
                            : fillStretch(media, stretch.begin, stretch.end, audio, last);
    if (!frames) {
      ++found.stretchesLeft;
      continue;
    }
    found.samples.insert(found.samples.end(), frames->begin(), frames->end());
  }
  return found;
}

}  // namespace ContentRecognition::QuickTime

#include "Engine/MergeLedger.h"

#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <numeric>

namespace VX {

bool MergeLedger::holds(const Utils::ExtentSet& set, std::uint64_t offset) {
  const auto it = set.next_or_containing(offset);
  return it != set.end() && it->begin() <= offset;
}

bool MergeLedger::overlaps(const Utils::ExtentSet& set, const Runs& runs) {
  for (const auto& [offset, length] : runs) {
    if (length == 0) continue;
    // The member holding the run's first byte, or the first one after it;
    // one that begins before the run holds that byte.
    const auto it = set.next_or_containing(offset);
    if (it == set.end()) continue;
    if (it->begin() <= offset || it->begin() - offset < length) return true;
  }
  return false;
}

std::vector<std::ptrdiff_t> MergeLedger::overlapping(std::vector<Piece> pieces, std::size_t fileCount) {
  std::vector<std::ptrdiff_t> other(fileCount, -1);
  std::erase_if(pieces, [fileCount](const Piece& p) { return p.FLength == 0 || p.FFile >= fileCount; });
  std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.FOffset < b.FOffset; });
  // The piece reaching furthest so far: a piece that begins before its end
  // shares a byte with it.
  std::uint64_t reach = 0;
  std::size_t reacher = 0;
  bool any = false;
  for (const Piece& piece : pieces) {
    if (any && piece.FOffset < reach && piece.FFile != reacher) {
      if (other[piece.FFile] < 0) other[piece.FFile] = static_cast<std::ptrdiff_t>(reacher);
      if (other[reacher] < 0) other[reacher] = static_cast<std::ptrdiff_t>(piece.FFile);
    }
    const std::uint64_t end = Utils::satAdd(piece.FOffset, piece.FLength);
    if (!any || end > reach) {
      reach = end;
      reacher = piece.FFile;
      any = true;
    }
  }
  return other;
}

MergeLedger::Owners::Owners(std::vector<Piece> pieces) : FPieces(std::move(pieces)) {
  std::erase_if(FPieces, [](const Piece& p) { return p.FLength == 0; });
  std::sort(FPieces.begin(), FPieces.end(), [](const Piece& a, const Piece& b) { return a.FOffset < b.FOffset; });
  FReach.reserve(FPieces.size());
  FReacher.reserve(FPieces.size());
  for (const Piece& piece : FPieces) {
    const std::uint64_t end = Utils::satAdd(piece.FOffset, piece.FLength);
    if (FReach.empty() || end > FReach.back()) {
      FReach.push_back(end);
      FReacher.push_back(piece.FFile);
    } else {
      FReach.push_back(FReach.back());
      FReacher.push_back(FReacher.back());
    }
  }
}

std::ptrdiff_t MergeLedger::Owners::sharing(const Runs& runs) const {
  for (const auto& [offset, length] : runs) {
    if (length == 0) continue;
    const std::uint64_t end = Utils::satAdd(offset, length);
    // The pieces beginning before the run's end; the one of them reaching
    // furthest shares a byte with it exactly when it reaches past its start.
    const auto after = std::partition_point(FPieces.begin(), FPieces.end(),
                                            [end](const Piece& p) { return p.FOffset < end; });
    if (after == FPieces.begin()) continue;
    const auto last = static_cast<std::size_t>(after - FPieces.begin()) - 1;
    if (FReach[last] > offset) return static_cast<std::ptrdiff_t>(FReacher[last]);
  }
  return -1;
}

void MergeLedger::insert(Utils::ExtentSet& set, const Runs& runs) {
  for (const auto& [offset, length] : runs)
    if (length != 0) set.insert(offset, offset + std::min(length, ~offset));
}

void MergeLedger::addTrusted(const Runs& runs) { insert(FTrusted, runs); }

bool MergeLedger::overlapsTrusted(const Runs& runs) const { return overlaps(FTrusted, runs); }

std::size_t MergeLedger::addEntry(Entry entry) {
  insert(FPending, entry.FRuns);
  FEntries.push_back(std::move(entry));
  return FEntries.size() - 1;
}

MergeLedger::ERoute MergeLedger::route(Found found, std::size_t* held) {
  if (found.FRuns.empty()) return mrOffer;
  const std::uint64_t start = found.FRuns.front().first;
  if (holds(FTrusted, start)) return mrDrop;
  if (!holds(FPending, start)) return mrOffer;
  if (holds(FConfirmed, start)) return mrDrop;
  if (held != nullptr) *held = FHeld.size();
  FHeldByStart.emplace(start, FHeld.size());
  FHeld.push_back(std::move(found));
  return mrHold;
}

void MergeLedger::order() {
  if (FOrdered) return;
  FOrdered = true;
  FOrder.resize(FEntries.size());
  std::iota(FOrder.begin(), FOrder.end(), 0);
  std::stable_sort(FOrder.begin(), FOrder.end(), [&](std::size_t a, std::size_t b) {
    const Entry& x = FEntries[a];
    const Entry& y = FEntries[b];
    const std::uint64_t xs = x.FRuns.empty() ? 0 : x.FRuns.front().first;
    const std::uint64_t ys = y.FRuns.empty() ? 0 : y.FRuns.front().first;
    return xs != ys ? xs < ys : x.FModified > y.FModified;
  });
}

namespace {

std::uint64_t runsEnd(const MergeLedger::Runs& runs) {
  std::uint64_t end = 0;
  for (const auto& [offset, length] : runs) end = std::max(end, Utils::satAdd(offset, length));
  return end;
}

}  // namespace

bool MergeLedger::judgeNext(std::uint64_t frontier, Verdict& out) {
  FUsed.resize(FHeld.size(), false);
  const std::size_t index = FOrder[FJudged];
  const Entry& entry = FEntries[index];
  if (runsEnd(entry.FRuns) > frontier) return false;
  Verdict verdict{index, rsOverwritten, entry.FRuns, -1};
  const ERecoveredState good = entry.FLive ? rsLive : rsDeleted;
  const std::uint64_t start = entry.FRuns.empty() ? 0 : entry.FRuns.front().first;
  const bool reachesTrusted = overlaps(FTrusted, entry.FRuns);
  if (entry.FRuns.empty() || holds(FTrusted, start) || holds(FConfirmed, start) ||
      (entry.FChained && reachesTrusted)) {
    out = std::move(verdict);
    ++FJudged;
    return true;
  }
  // Of the held files of its kind at its first byte, one reassembly
  // rebuilt around the trusted files is the best word on its data (the
  // content scan may also have carved the same start as one run).
  bool other = false;
  std::ptrdiff_t same = -1;
  bool sameRebuilt = false;
  const auto [from, to] = FHeldByStart.equal_range(start);
  for (auto it = from; it != to; ++it) {
    if (FUsed[it->second]) continue;
    const Found& found = FHeld[it->second];
    if (entry.FFamily.empty() || found.FFamily != entry.FFamily) {
      other = true;
      continue;
    }
    const bool rebuilt = found.FRuns.size() > 1 && !overlaps(FTrusted, found.FRuns);
    if (same < 0 || (rebuilt && !sameRebuilt)) {
      same = static_cast<std::ptrdiff_t>(it->second);
      sameRebuilt = rebuilt;
    }
  }
  if (same >= 0) {
    const Found& found = FHeld[static_cast<std::size_t>(same)];
    if (!entry.FChained && sameRebuilt) {
      // The held file's pieces may reach further than the entry: what
      // begins there must be known before they are claimed.
      if (runsEnd(found.FRuns) > frontier) return false;
      verdict.FRuns = found.FRuns;
    } else if (reachesTrusted) {
      out = std::move(verdict);  // its clusters now hold other files
      ++FJudged;
      return true;
    }
    verdict.FState = good;
    verdict.FFound = same;
    FUsed[static_cast<std::size_t>(same)] = true;
    // The held files beginning inside its data are its own bytes.
    for (const auto& [offset, length] : verdict.FRuns)
      for (auto it = FHeldByStart.lower_bound(offset); it != FHeldByStart.end() && it->first - offset < length; ++it)
        FUsed[it->second] = true;
    insert(FConfirmed, verdict.FRuns);
  } else if (!other && !entry.FKnowable && !reachesTrusted) {
    verdict.FState = good;  // nothing can say otherwise
  }
  out = std::move(verdict);
  ++FJudged;
  return true;
}

std::vector<MergeLedger::Verdict> MergeLedger::decideBefore(std::uint64_t frontier) {
  order();
  std::vector<Verdict> verdicts;
  Verdict verdict{0, rsOverwritten, {}, -1};
  while (FJudged < FOrder.size() && judgeNext(frontier, verdict)) verdicts.push_back(std::move(verdict));
  return verdicts;
}

std::pair<std::uint64_t, std::uint64_t> MergeLedger::nextUndecided() {
  order();
  for (std::size_t i = FJudged; i < FOrder.size(); ++i) {
    const Entry& entry = FEntries[FOrder[i]];
    if (entry.FRuns.empty()) continue;
    const std::uint64_t start = entry.FRuns.front().first;
    const std::uint64_t end = runsEnd(entry.FRuns);
    return {start, end > start ? end - start : 0};
  }
  return {~std::uint64_t{0}, 0};
}

std::vector<MergeLedger::Verdict> MergeLedger::decide(std::vector<std::size_t>& unclaimed) {
  std::vector<Verdict> verdicts = decideBefore(~std::uint64_t{0});
  FUsed.resize(FHeld.size(), false);
  unclaimed.clear();
  for (const auto& [start, held] : FHeldByStart)
    if (!FUsed[held]) unclaimed.push_back(held);
  return verdicts;
}

}  // namespace VX

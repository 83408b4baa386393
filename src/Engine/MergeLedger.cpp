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
  if (held != nullptr) *held = FHeld.size();
  FHeldByStart.emplace(start, FHeld.size());
  FHeld.push_back(std::move(found));
  return mrHold;
}

std::vector<MergeLedger::Verdict> MergeLedger::decide(std::vector<std::size_t>& unclaimed) {
  std::vector<std::size_t> order(FEntries.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const Entry& x = FEntries[a];
    const Entry& y = FEntries[b];
    const std::uint64_t xs = x.FRuns.empty() ? 0 : x.FRuns.front().first;
    const std::uint64_t ys = y.FRuns.empty() ? 0 : y.FRuns.front().first;
    return xs != ys ? xs < ys : x.FModified > y.FModified;
  });
  std::vector<bool> used(FHeld.size(), false);
  // The data of the entries their content confirmed.
  Utils::ExtentSet confirmed;
  std::vector<Verdict> verdicts;
  verdicts.reserve(order.size());
  for (const std::size_t index : order) {
    const Entry& entry = FEntries[index];
    Verdict verdict{index, rsOverwritten, entry.FRuns, -1};
    const ERecoveredState good = entry.FLive ? rsLive : rsDeleted;
    if (entry.FRuns.empty()) {
      verdicts.push_back(std::move(verdict));
      continue;
    }
    const std::uint64_t start = entry.FRuns.front().first;
    const bool reachesTrusted = overlaps(FTrusted, entry.FRuns);
    if (holds(FTrusted, start) || holds(confirmed, start) || (entry.FChained && reachesTrusted)) {
      verdicts.push_back(std::move(verdict));
      continue;
    }
    // Of the held files of its kind at its first byte, one reassembly
    // rebuilt around the trusted files is the best word on its data (the
    // content scan may also have carved the same start as one run).
    bool other = false;
    std::ptrdiff_t same = -1;
    bool sameRebuilt = false;
    const auto [from, to] = FHeldByStart.equal_range(start);
    for (auto it = from; it != to; ++it) {
      if (used[it->second]) continue;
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
        verdict.FRuns = found.FRuns;
      } else if (reachesTrusted) {
        verdicts.push_back(std::move(verdict));  // its clusters now hold other files
        continue;
      }
      verdict.FState = good;
      verdict.FFound = same;
      used[static_cast<std::size_t>(same)] = true;
      // The held files beginning inside its data are its own bytes.
      for (const auto& [offset, length] : verdict.FRuns)
        for (auto it = FHeldByStart.lower_bound(offset); it != FHeldByStart.end() && it->first - offset < length; ++it)
          used[it->second] = true;
      insert(confirmed, verdict.FRuns);
    } else if (!other && !entry.FKnowable && !reachesTrusted) {
      verdict.FState = good;  // nothing can say otherwise
    }
    verdicts.push_back(std::move(verdict));
  }
  unclaimed.clear();
  for (const auto& [start, held] : FHeldByStart)
    if (!used[held]) unclaimed.push_back(held);
  return verdicts;
}

}  // namespace VX

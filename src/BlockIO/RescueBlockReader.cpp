#include "BlockIO/RescueBlockReader.h"

#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Utils {

using namespace ErrorCodes;

namespace {

constexpr std::uint64_t pieceBytes = 32 * 1024;
constexpr std::uint64_t maxStepBytes = 1024 * 1024;
constexpr std::uint64_t lookAheadBytes = 16 * 1024 * 1024;

std::uint64_t sectorsIn(std::uint64_t bytes, std::uint32_t sectorSize) {
  return sectorSize == 0 ? 1 : std::max<std::uint64_t>(1, bytes / sectorSize);
}

// A device that stopped answering, or a stop: the read ends; nothing is a
// bad sector then.
bool endsTheRead(EResult result) { return result == resNotReady || result == resCancelled; }

}  // namespace

// One request's unknown sectors [begin, end): the passes over them and the
// stretch past them that a run of failures reaches.
class RescueBlockReader::Rescue {
 public:
  Rescue(RescueBlockReader& reader, std::uint64_t begin, std::uint64_t end, std::uint8_t* buffer)
      : R(reader), FBegin(begin), FEnd(end), FBuffer(buffer), FWindowEnd(begin) {
    const std::uint64_t blocks = R.FSource->blockCount();
    FLimit = std::min(blocks, satAdd(end, R.FLookAhead));
    FHardEnd = FLimit == blocks;
    // A run is followed only up to sectors already known: they are not read
    // again, and reading stops before them as at the device's end.
    if (const BadSectorMap::Range known = R.FMap->nextFrom(end); known.count != 0 && known.first < FLimit) {
      FLimit = std::max(end, known.first);
      FHardEnd = true;
    }
  }

  EResult run() {
    if (const EResult r = forward(); r != resOK) return r;
    if (const EResult r = comeBack(); r != resOK) return r;
    return scrape();
  }

 private:
  // Reads [first, first + count) into the request's buffer where it lies in
  // the request, through the scratch buffer otherwise; `ok` tells whether it
  // answered. Answers what ends the whole read, else resOK.
  EResult readPiece(std::uint64_t first, std::uint64_t count, bool& ok) {
    ok = false;
    if (R.FStop && R.FStop()) return resCancelled;
    const std::uint64_t size = R.FSource->blockSize();
    const auto blocks = static_cast<std::uint32_t>(count);
    EResult result;
    if (first >= FBegin && first + count <= FEnd) {
      result = R.FSource->read(first, blocks, FBuffer + (first - FBegin) * size);
    } else {
      R.FScratch.resize(count * size);
      result = R.FSource->read(first, blocks, R.FScratch.data());
      if (result == resOK) {
        const std::uint64_t from = std::max(first, FBegin);
        const std::uint64_t to = std::min(first + count, FEnd);
        if (from < to)
          std::memcpy(FBuffer + (from - FBegin) * size, R.FScratch.data() + (from - first) * size, (to - from) * size);
      }
    }
    if (endsTheRead(result)) return result;
    ok = result == resOK;
    return resOK;
  }

  // The spans cover [FBegin, FWindowEnd) without gaps.
  void extendTo(std::uint64_t end) {
    if (end <= FWindowEnd) return;
    FSpans.push_back({FWindowEnd, end, State::NonTried});
    FWindowEnd = end;
  }

  void set(std::uint64_t begin, std::uint64_t end, State state) {
    std::vector<Span> next;
    next.reserve(FSpans.size() + 2);
    bool placed = false;
    for (const Span& s : FSpans) {
      if (s.end <= begin || s.begin >= end) {
        if (!placed && s.begin >= end) {
          next.push_back({begin, end, state});
          placed = true;
        }
        next.push_back(s);
        continue;
      }
      if (s.begin < begin) next.push_back({s.begin, begin, s.state});
      if (!placed) {
        next.push_back({begin, end, state});
        placed = true;
      }
      if (s.end > end) next.push_back({end, s.end, s.state});
    }
    if (!placed) next.push_back({begin, end, state});
    FSpans.swap(next);
  }

  State stateAt(std::uint64_t sector) const {
    for (const Span& s : FSpans)
      if (sector >= s.begin && sector < s.end) return s.state;
    return State::NonTried;
  }

  // Pieces from the start; after a failure the next piece is tried a step
  // further on, the step doubling while reads fail and reset by one that
  // answers. An open run at the request's end is followed past it.
  EResult forward() {
    std::uint64_t pos = FBegin;
    std::uint64_t step = 0;
    bool lastFailed = false;
    while (pos < FLimit) {
      if (pos >= FEnd && !lastFailed) break;
      std::uint64_t n = std::min<std::uint64_t>(R.FPiece, FLimit - pos);
      if (pos < FEnd) n = std::min(n, FEnd - pos);
      extendTo(pos + n);
      bool ok = false;
      if (const EResult r = readPiece(pos, n, ok); r != resOK) return r;
      set(pos, pos + n, ok ? State::Good : State::Failed);
      if (ok) {
        step = 0;
        lastFailed = false;
        pos += n;
        continue;
      }
      lastFailed = true;
      step = step == 0 ? R.FPiece : std::min<std::uint64_t>(step * 2, R.FMaxStep);
      pos = satAdd(pos + n, step);
    }
    extendTo(std::max(FEnd, std::min(pos, FLimit)));
    return resOK;
  }

  // The gaps the skips left, merged: [begin, end), and whether readable data
  // (or the device's end, or known bad sectors) follows. The gap after a
  // run still open where reading stopped is not among them.
  struct Gap {
    std::uint64_t begin;
    std::uint64_t end;
    bool edge;
  };
  std::vector<Gap> gaps() const {
    std::vector<Gap> found;
    for (std::size_t i = 0; i < FSpans.size(); ++i) {
      if (FSpans[i].state != State::NonTried) continue;
      const std::uint64_t begin = FSpans[i].begin;
      while (i + 1 < FSpans.size() && FSpans[i + 1].state == State::NonTried) ++i;
      const bool last = i + 1 == FSpans.size();
      if (last && !FHardEnd) continue;
      found.push_back({begin, FSpans[i].end, last || FSpans[i + 1].state == State::Good});
    }
    return found;
  }

  // Comes back to the gaps. Each one that ends at readable data is read
  // backwards from there, in the same growing steps: that finds where its
  // run ends. Then, in rounds, one piece in the middle of every gap left
  // between failures, for as long as a round still finds readable data:
  // scattered bad sectors leave readable pieces between them, which this
  // reads all; a dead stretch costs one more failed read per gap.
  EResult comeBack() {
    for (const Gap& gap : gaps()) {
      if (!gap.edge) continue;
      std::uint64_t pos = gap.end;
      std::uint64_t step = 0;
      while (pos > gap.begin) {
        const std::uint64_t n = std::min<std::uint64_t>(R.FPiece, pos - gap.begin);
        const std::uint64_t start = pos - n;
        bool ok = false;
        if (const EResult r = readPiece(start, n, ok); r != resOK) return r;
        set(start, pos, ok ? State::Good : State::Failed);
        if (ok) {
          step = 0;
          pos = start;
          continue;
        }
        step = step == 0 ? R.FPiece : std::min<std::uint64_t>(step * 2, R.FMaxStep);
        pos = start - gap.begin > step ? start - step : gap.begin;
      }
    }
    for (bool found = true; found;) {
      found = false;
      for (const Gap& gap : gaps()) {
        const std::uint64_t n = std::min<std::uint64_t>(R.FPiece, gap.end - gap.begin);
        const std::uint64_t start = gap.begin + (gap.end - gap.begin - n) / 2;
        bool ok = false;
        if (const EResult r = readPiece(start, n, ok); r != resOK) return r;
        set(start, start + n, ok ? State::Good : State::Failed);
        found = found || ok;
      }
    }
    return resOK;
  }

  // Reads the failed pieces at the edges of each run sector by sector,
  // inwards from readable data, until a run of failures; the rest of the run
  // is bad. Then records the bad sectors and zero-fills those in the request.
  EResult scrape() {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> bad;
    for (std::size_t i = 0; i < FSpans.size(); ++i) {
      if (FSpans[i].state == State::Good) continue;
      const std::uint64_t runBegin = FSpans[i].begin;
      std::uint64_t lastFailedEnd = FSpans[i].state == State::Failed ? FSpans[i].end : runBegin;
      while (i + 1 < FSpans.size() && FSpans[i + 1].state != State::Good) {
        ++i;
        if (FSpans[i].state == State::Failed) lastFailedEnd = FSpans[i].end;
      }
      const bool last = i + 1 == FSpans.size();
      const bool leftEdge = runBegin > FBegin || FBegin == 0 || !R.FMap->contains(FBegin - 1);
      const bool rightEdge = !last || FHardEnd;
      // A run still open where reading stopped: the gap after its last
      // failure stays unknown, to be read when it is asked for.
      const std::uint64_t runEnd = last && !FHardEnd ? lastFailedEnd : FSpans[i].end;

      std::vector<std::uint64_t> good;  // sectors that answered alone
      std::uint64_t left = runBegin;
      if (leftEdge) {
        unsigned failures = 0;
        while (left < runEnd && failures < failuresEndingScrape && stateAt(left) == State::Failed) {
          bool ok = false;
          if (const EResult r = readPiece(left, 1, ok); r != resOK) return r;
          if (ok) {
            good.push_back(left);
            failures = 0;
          } else {
            ++failures;
          }
          ++left;
        }
      }
      std::uint64_t right = runEnd;
      if (rightEdge) {
        unsigned failures = 0;
        while (right > left && failures < failuresEndingScrape && stateAt(right - 1) == State::Failed) {
          bool ok = false;
          if (const EResult r = readPiece(right - 1, 1, ok); r != resOK) return r;
          if (ok) {
            good.push_back(right - 1);
            failures = 0;
          } else {
            ++failures;
          }
          --right;
        }
      }
      std::sort(good.begin(), good.end());
      std::uint64_t at = runBegin;
      for (const std::uint64_t sector : good) {
        if (sector > at) bad.emplace_back(at, sector);
        at = sector + 1;
      }
      if (at < runEnd) bad.emplace_back(at, runEnd);
    }
    const std::uint64_t size = R.FSource->blockSize();
    for (const auto& [begin, end] : bad) {
      R.FMap->add(begin, end - begin);
      const std::uint64_t from = std::max(begin, FBegin);
      const std::uint64_t to = std::min(end, FEnd);
      if (from < to) std::memset(FBuffer + (from - FBegin) * size, 0, (to - from) * size);
    }
    return resOK;
  }

  RescueBlockReader& R;
  const std::uint64_t FBegin;
  const std::uint64_t FEnd;
  std::uint8_t* const FBuffer;
  // Reading stops here: the device's end, known bad sectors, or how far a
  // run is followed past the request.
  std::uint64_t FLimit = 0;
  // Whether the limit is the device's end or known bad sectors, where a run
  // ends for sure (else it may go on).
  bool FHardEnd = false;
  std::uint64_t FWindowEnd;
  std::vector<Span> FSpans;
};

RescueBlockReader::RescueBlockReader(std::shared_ptr<BlockReader> source, std::shared_ptr<BadSectorMap> map)
    : FSource(std::move(source)), FMap(std::move(map)) {
  const std::uint32_t sectorSize = FSource->blockSize();
  FPiece = static_cast<std::uint32_t>(sectorsIn(pieceBytes, sectorSize));
  FMaxStep = static_cast<std::uint32_t>(std::max<std::uint64_t>(FPiece, sectorsIn(maxStepBytes, sectorSize)));
  FLookAhead = std::max<std::uint64_t>(FMaxStep, sectorsIn(lookAheadBytes, sectorSize));
}

EResult RescueBlockReader::read(std::uint64_t firstBlock, std::uint32_t count, void* buffer) {
  const std::uint64_t blocks = FSource->blockCount();
  if (firstBlock > blocks || count > blocks - firstBlock) return resOutOfBounds;
  const std::uint64_t size = FSource->blockSize();
  auto* out = static_cast<std::uint8_t*>(buffer);
  const std::uint64_t end = firstBlock + count;
  std::uint64_t at = firstBlock;
  while (at < end) {
    const BadSectorMap::Range known = FMap->nextFrom(at);
    const std::uint64_t unknownEnd = known.count == 0 ? end : std::min(end, std::max(at, known.first));
    if (unknownEnd > at) {
      // In pieces, a sound disk image costs 32 system calls per MiB: a
      // quarter of a scan's time.
      if (FWholeWhileSound && !FFailedOnce) {
        if (FStop && FStop()) return resCancelled;
        const EResult whole =
            FSource->read(at, static_cast<std::uint32_t>(unknownEnd - at), out + (at - firstBlock) * size);
        if (whole == resOK) {
          at = unknownEnd;
          continue;
        }
        if (endsTheRead(whole)) return whole;
        FFailedOnce = true;
      }
      Rescue rescue(*this, at, unknownEnd, out + (at - firstBlock) * size);
      if (const EResult r = rescue.run(); r != resOK) return r;
      at = unknownEnd;
      continue;
    }
    const std::uint64_t badEnd = std::min(end, known.end());
    std::memset(out + (at - firstBlock) * size, 0, (badEnd - at) * size);
    at = badEnd;
  }
  return resOK;
}

MappedBlocks RescueBlockReader::lend(std::uint64_t firstBlock, std::uint32_t count) {
  const BadSectorMap::Range known = FMap->nextFrom(firstBlock);
  if (known.count != 0 && known.first < firstBlock + std::uint64_t{count}) return {};
  return FSource->lend(firstBlock, count);
}

bool RescueBlockReader::readsAsZeros(std::uint64_t firstBlock, std::uint32_t count) {
  const BadSectorMap::Range known = FMap->nextFrom(firstBlock);
  if (known.count != 0 && known.first < firstBlock + std::uint64_t{count}) return false;
  return FSource->readsAsZeros(firstBlock, count);
}

}  // namespace Utils

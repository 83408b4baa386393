#include "BlockIO/DataView.h"

#include "BlockIO/DataViewSearchDb.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Utils {

DataView::~DataView() {
  // The cache keeps a plain pointer to its view: never leave it dangling.
  if (FSearchDb && FSearchDb->view() == this) FSearchDb->setView(nullptr);
}

std::int64_t DataView::find(const void* pattern, std::uint32_t length, std::uint64_t begin,
                            std::uint64_t end) {
  // A cache rebound to another view would answer for that view's bytes.
  if (FSearchDb && FSearchDb->view() == this) return FSearchDb->scanFor(pattern, length, begin, end);
  return linearFind(pattern, length, begin, end);
}

bool DataView::hasFailed() const { return false; }

void DataView::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "BlockSize", blockSize());
  Log::logField(logger, "BlockCount", blockCount());
  Log::logField(logger, "SegmentLength", segmentLength());
}

const std::uint8_t* DataView::datathrow(std::uint64_t offset, std::uint32_t length) {
  const std::uint8_t* p = getData(offset, length);
  if (!p) throw DataAccessError(offset, length);
  return p;
}

std::uint64_t DataView::byteSize() const {
  const std::uint64_t size = blockSize();
  const std::uint64_t count = blockCount();
  return Utils::satMul(size, count);
}

void DataView::setSearchDb(std::shared_ptr<DataViewSearchDb> db) {
  if (db == FSearchDb) return;
  if (FSearchDb && FSearchDb->view() == this) FSearchDb->setView(nullptr);
  FSearchDb = std::move(db);
  if (FSearchDb) FSearchDb->setView(this);
}

namespace {

// The segment window that holds one byte, cut at the search's end; refetched
// only when the search leaves it.
class SegmentWindow {
 public:
  SegmentWindow(DataView& view, std::uint64_t segment, std::uint64_t end)
      : FView(view), FSegment(segment), FEnd(end) {}

  // Makes the window hold byte x (< end); false when the bytes cannot be read.
  bool load(std::uint64_t x) {
    if (FData && x >= FBegin && x < FStop) return true;
    const std::int64_t start = FView.segmentBegin(x);
    std::uint64_t b = start < 0 ? 0 : static_cast<std::uint64_t>(start);
    // A view whose segments do not hold x (or have no length) is read from x on.
    if (b > x || x - b >= FSegment) b = x;
    const std::uint64_t e = std::min(FEnd, b + std::min<std::uint64_t>(FSegment, FEnd - b));
    FData = FView.data(b, static_cast<std::uint32_t>(e - b));
    FBegin = b;
    FStop = e;
    return FData != nullptr;
  }
  std::uint8_t at(std::uint64_t x) const { return FData[x - FBegin]; }
  const std::uint8_t* ptr(std::uint64_t x) const { return FData + (x - FBegin); }
  std::uint64_t stop() const { return FStop; }

 private:
  DataView& FView;
  const std::uint64_t FSegment;
  const std::uint64_t FEnd;
  const std::uint8_t* FData = nullptr;
  std::uint64_t FBegin = 0;
  std::uint64_t FStop = 0;
};

}  // namespace

std::int64_t DataView::linearFind(const void* pattern, std::uint32_t length, std::uint64_t begin,
                                  std::uint64_t end) {
  const auto* pat = static_cast<const std::uint8_t*>(pattern);
  const std::uint64_t size = byteSize();
  end = std::min(end, size);
  if (begin >= end || end - begin < length) return -1;
  if (length == 0) return static_cast<std::int64_t>(begin);
  std::uint64_t segment = segmentLength();
  if (segment == 0) segment = std::min<std::uint64_t>(end - begin, 1u << 20);
  const std::uint64_t lastStart = end - length;  // the last start whose match fits

  std::uint64_t j = begin;
  // A view that starts inside a segment: search the rest of that segment, then
  // the few starts whose match crosses its end, then go on segment by segment.
  const std::int64_t firstSegment = segmentBegin(begin);
  if (firstSegment < 0) {
    const std::uint64_t probe = Utils::satAdd(begin, segment);
    const std::int64_t next = segmentBegin(probe);
    if (next <= 0 || static_cast<std::uint64_t>(next) <= begin) {
      // Segments that do not advance: search the plain way from begin.
    } else {
      const std::uint64_t nextStart = static_cast<std::uint64_t>(next);
      // The rest of this segment alone, so the view hands out its own bytes
      // instead of copying them together with the next segment's.
      const std::uint64_t head = std::min(nextStart, end);
      if (head - begin > std::numeric_limits<std::uint32_t>::max()) return -1;
      if (head - begin >= length) {
        const std::uint8_t* p = data(begin, static_cast<std::uint32_t>(head - begin));
        if (!p) return -1;
        // Skip to each occurrence of the pattern's first byte, as below.
        const std::uint8_t* const last = p + (head - begin - length);  // the last start that fits
        for (const std::uint8_t* q = p; q <= last; ++q) {
          q = static_cast<const std::uint8_t*>(std::memchr(q, pat[0], static_cast<std::size_t>(last - q) + 1));
          if (q == nullptr) break;
          if (std::memcmp(q, pat, length) == 0) return static_cast<std::int64_t>(begin + (q - p));
        }
      }
      if (nextStart >= end) return -1;
      // Starts whose match runs across the segment's end: the few bytes either
      // side, gathered from each segment on its own (a read across the end
      // would make a cache view copy both segments whole).
      if (length > 1) {
        const std::uint64_t from = std::max(begin, nextStart - (length - 1));
        const std::uint64_t to = std::min(end, nextStart + (length - 1));
        if (to - from > std::numeric_limits<std::uint32_t>::max()) return -1;
        if (to - from >= length) {
          std::vector<std::uint8_t> around(static_cast<std::size_t>(to - from));
          const auto before = static_cast<std::uint32_t>(nextStart - from);
          const std::uint8_t* tail = data(from, before);
          if (!tail) return -1;
          std::memcpy(around.data(), tail, before);
          const std::uint8_t* next = data(nextStart, static_cast<std::uint32_t>(to - nextStart));
          if (!next) return -1;
          std::memcpy(around.data() + before, next, static_cast<std::size_t>(to - nextStart));
          for (std::uint64_t s = from; s < nextStart && s + length <= to; ++s)
            if (std::memcmp(around.data() + (s - from), pat, length) == 0) return static_cast<std::int64_t>(s);
        }
      }
      j = nextStart;
    }
  }

  SegmentWindow window(*this, segment, end);
  while (j <= lastStart) {
    if (!window.load(j)) return -1;
    // Candidates inside this window: skip to the pattern's first byte.
    const std::uint64_t limit = std::min(window.stop(), lastStart + 1);
    const void* hit = std::memchr(window.ptr(j), pat[0], limit - j);
    if (!hit) {
      j = limit;
      continue;
    }
    j += static_cast<const std::uint8_t*>(hit) - window.ptr(j);
    if (length <= window.stop() - j) {
      if (std::memcmp(window.ptr(j), pat, length) == 0) return static_cast<std::int64_t>(j);
    } else {
      // The candidate runs into the next segment: compare byte by byte.
      bool match = true;
      for (std::uint32_t k = 0; k < length && match; ++k) {
        if (!window.load(j + k)) return -1;
        match = window.at(j + k) == pat[k];
      }
      if (match) return static_cast<std::int64_t>(j);
    }
    ++j;
  }
  return -1;
}

}  // namespace Utils

#include "FileInfo/QuickTime/SampleTables.h"

#include "Foundation/ByteOrder.h"

#include <algorithm>

namespace FileInf {

namespace {

// Entries are fetched in slices: a view hands out a limited window at a time.
constexpr std::uint32_t kSlice = 4096;

// The table's count (at `countAt` in the body) checked against the cap and
// against the atom: `head` bytes of fields, then count entries of `width`.
ESampleTableRead checkTable(std::uint64_t length, std::uint64_t head, std::uint32_t count, std::uint32_t width,
                            std::uint32_t maxEntries) {
  if (count > maxEntries) return ESampleTableRead::TooManyEntries;
  // count is below 2^32 and width at most 12: the product fits 64 bits.
  if (length < head || (length - head) / width < count) return ESampleTableRead::LargerThanAtom;
  return ESampleTableRead::Read;
}

// Appends decode(bytes) of each of `count` entries of `width` bytes from
// `first` on. The table grows only with the bytes read, so a count that the
// atom's size allows but the device does not hold costs no memory.
template <typename T, typename Decode>
void appendEntries(Utils::DataView& view, std::uint64_t first, std::uint32_t count, std::uint32_t width,
                   std::vector<T>& out, Decode decode) {
  out.reserve(std::min(count, kSlice));
  for (std::uint32_t i = 0; i < count; i += kSlice) {
    const std::uint32_t n = std::min(kSlice, count - i);
    const std::uint8_t* bytes = view.datathrow(first + std::uint64_t{width} * i, width * n);
    for (std::uint32_t j = 0; j < n; ++j) out.push_back(decode(bytes + std::uint64_t{width} * j));
  }
}

std::uint32_t be32At(Utils::DataView& view, std::uint64_t offset) {
  return Utils::loadBE32(view.datathrow(offset, 4));
}

}  // namespace

ESampleTableRead readSampleSizes(Utils::DataView& view, std::uint64_t body, std::uint64_t length,
                                 std::uint32_t maxEntries, SampleSizeTable& out) {
  if (length < 8) return ESampleTableRead::LargerThanAtom;
  out.fixedSize = be32At(view, body);
  out.count = be32At(view, body + 4);
  out.sizes.clear();
  if (out.fixedSize != 0) return ESampleTableRead::Read;
  const ESampleTableRead verdict = checkTable(length, 8, out.count, 4, maxEntries);
  if (verdict != ESampleTableRead::Read) return verdict;
  appendEntries(view, body + 8, out.count, 4, out.sizes, [](const std::uint8_t* b) { return Utils::loadBE32(b); });
  return ESampleTableRead::Read;
}

ESampleTableRead readSampleToChunk(Utils::DataView& view, std::uint64_t body, std::uint64_t length,
                                   std::uint32_t maxEntries, std::vector<SampleToChunkRun>& out) {
  out.clear();
  if (length < 4) return ESampleTableRead::LargerThanAtom;
  const std::uint32_t count = be32At(view, body);
  const ESampleTableRead verdict = checkTable(length, 4, count, 12, maxEntries);
  if (verdict != ESampleTableRead::Read) return verdict;
  appendEntries(view, body + 4, count, 12, out, [](const std::uint8_t* b) {
    return SampleToChunkRun{Utils::loadBE32(b), Utils::loadBE32(b + 4), Utils::loadBE32(b + 8)};
  });
  return ESampleTableRead::Read;
}

ESampleTableRead readChunkOffsets(Utils::DataView& view, std::uint64_t body, std::uint64_t length, bool wide,
                                  std::uint32_t maxEntries, std::vector<std::uint64_t>& out) {
  out.clear();
  if (length < 4) return ESampleTableRead::LargerThanAtom;
  const std::uint32_t count = be32At(view, body);
  const std::uint32_t width = wide ? 8 : 4;
  const ESampleTableRead verdict = checkTable(length, 4, count, width, maxEntries);
  if (verdict != ESampleTableRead::Read) return verdict;
  appendEntries(view, body + 4, count, width, out, [wide](const std::uint8_t* b) {
    return wide ? std::uint64_t{Utils::loadBE32(b)} << 32 | Utils::loadBE32(b + 4) : std::uint64_t{Utils::loadBE32(b)};
  });
  return ESampleTableRead::Read;
}

SamplePlacementResult checkSampleRuns(std::span<const SampleToChunkRun> runs, std::uint64_t chunkCount,
                                      std::uint64_t sampleCount) {
  std::uint64_t described = 0;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const auto at = [&](ESamplePlacement verdict) {
      return SamplePlacementResult{verdict, static_cast<std::uint32_t>(r), runs[r].firstChunk, described};
    };
    const std::uint64_t first = runs[r].firstChunk;
    if (r == 0 && first != 1) return at(ESamplePlacement::FirstRunNotAtChunkOne);
    const bool lastRun = r + 1 == runs.size();
    if (!lastRun && runs[r + 1].firstChunk <= first)
      return {ESamplePlacement::RunsOutOfOrder, static_cast<std::uint32_t>(r + 1), runs[r + 1].firstChunk, described};
    const std::uint64_t last = lastRun ? chunkCount : runs[r + 1].firstChunk - std::uint64_t{1};
    // Only the last run may start just past the table, and then it names nothing.
    if (lastRun && first == chunkCount + 1) break;
    if (last > chunkCount || first > last) return at(ESamplePlacement::RunPastChunks);
    if (runs[r].samplesPerChunk == 0) return at(ESamplePlacement::ZeroSamplesPerChunk);
    // Below 2^64 - 2^32 per run, and the sum stops soon after the bound.
    described += (last - first + 1) * runs[r].samplesPerChunk;
    if (described > sampleCount) return at(ESamplePlacement::MoreSamplesThanSizes);
  }
  if (described < sampleCount)
    return {ESamplePlacement::FewerSamplesThanSizes, static_cast<std::uint32_t>(runs.size()), chunkCount, described};
  return {ESamplePlacement::Placed, static_cast<std::uint32_t>(runs.size()), chunkCount, described};
}

const char* samplePlacementName(ESamplePlacement verdict) {
  switch (verdict) {
    case ESamplePlacement::Placed:
      return "placed";
    case ESamplePlacement::FirstRunNotAtChunkOne:
      return "first run not at chunk 1";
    case ESamplePlacement::RunsOutOfOrder:
      return "runs out of order";
    case ESamplePlacement::RunPastChunks:
      return "run past the chunk table";
    case ESamplePlacement::ZeroSamplesPerChunk:
      return "zero samples per chunk";
    case ESamplePlacement::FewerSamplesThanSizes:
      return "fewer samples than sizes";
    case ESamplePlacement::MoreSamplesThanSizes:
      return "more samples than sizes";
    case ESamplePlacement::SampleEndOverflows:
      return "sample end past 2^64";
  }
  return "unknown";
}

}  // namespace FileInf

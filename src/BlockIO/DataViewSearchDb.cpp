#include "BlockIO/DataViewSearchDb.h"

#include "BlockIO/DataView.h"
#include "Foundation/Log.h"
#include "Foundation/StringConversion.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VX5_PAIR_WALK_AVX2 1
#endif

namespace Utils {

namespace {

// More first bytes, or first pairs, than this cost more compares a step
// than they save.
constexpr std::size_t kMaxVectorFirstBytes = 8;
constexpr std::size_t kMaxVectorFirstPairs = 8;

#if defined(VX5_PAIR_WALK_AVX2)
// The pair walk below, 32 positions a step, for processors with AVX2 (the
// program is built for those without): the first `positions` positions of
// `bytes`, as far as whole steps go, each step reading one byte past its
// positions. Calls onPair with each position whose pair is one of `pairs`,
// in order, and answers how many positions it passed.
template <typename OnPair>
__attribute__((target("avx2"))) std::uint64_t walkPairsWide(const std::uint8_t* bytes, std::uint64_t positions,
                                                            const std::vector<std::uint16_t>& pairs,
                                                            const OnPair& onPair) {
  __m256i firsts[kMaxVectorFirstPairs];
  __m256i seconds[kMaxVectorFirstPairs];
  const std::size_t count = std::min(pairs.size(), kMaxVectorFirstPairs);
  for (std::size_t i = 0; i < count; ++i) {
    firsts[i] = _mm256_set1_epi8(static_cast<char>(pairs[i] & 0xFF));
    seconds[i] = _mm256_set1_epi8(static_cast<char>(pairs[i] >> 8));
  }
  std::uint64_t p = 0;
  for (; p + 32 <= positions; p += 32) {
    _mm_prefetch(reinterpret_cast<const char*>(bytes + p) + 4096, _MM_HINT_T0);
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + p));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + p + 1));
    __m256i any = _mm256_and_si256(_mm256_cmpeq_epi8(block, firsts[0]), _mm256_cmpeq_epi8(next, seconds[0]));
    for (std::size_t i = 1; i < count; ++i)
      any = _mm256_or_si256(any,
                            _mm256_and_si256(_mm256_cmpeq_epi8(block, firsts[i]), _mm256_cmpeq_epi8(next, seconds[i])));
    for (auto mask = static_cast<unsigned>(_mm256_movemask_epi8(any)); mask != 0; mask &= mask - 1)
      onPair(p + static_cast<unsigned>(__builtin_ctz(mask)));
  }
  return p;
}

// Set while the program's statics are made, maybe before the compiler's
// own processor check has run: it is asked to run first.
const bool kHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

}  // namespace

// A node owns its children; a pattern ends here when index >= 0.
struct DataViewSearchDb::TrieNode {
  std::int32_t index = -1;
  std::array<std::unique_ptr<TrieNode>, 256> children;
};

DataViewSearchDb::DataViewSearchDb() = default;
DataViewSearchDb::~DataViewSearchDb() = default;

void DataViewSearchDb::setView(DataView* view) {
  if (view == FView) return;
  for (auto& info : FPatterns) info->FoundPositions.clear();
  FScannedRanges.clear();
  FView = view;
}

DataViewSearchDb::TrieNode& DataViewSearchDb::trie() {
  if (!FTrie) {
    FTrie = std::make_unique<TrieNode>();
    for (std::size_t i = 0; i < FPatterns.size(); ++i) {
      TrieNode* node = FTrie.get();
      for (std::uint8_t byte : FPatterns[i]->Pattern) {
        auto& child = node->children[byte];
        if (!child) child = std::make_unique<TrieNode>();
        node = child.get();
      }
      node->index = static_cast<std::int32_t>(i);
    }
    FFirstPairs.reset();
    FFirstBytes.clear();
    FFirstPairList.clear();
    for (const auto& info : FPatterns) {
      const std::uint16_t pair = static_cast<std::uint16_t>(info->Pattern[0] | info->Pattern[1] << 8);
      if (!FFirstPairs[pair]) FFirstPairList.push_back(pair);
      FFirstPairs.set(pair);
      if (std::find(FFirstBytes.begin(), FFirstBytes.end(), info->Pattern[0]) == FFirstBytes.end())
        FFirstBytes.push_back(info->Pattern[0]);
    }
  }
  return *FTrie;
}

std::int32_t DataViewSearchDb::lookup(const std::uint8_t* pattern, std::uint32_t length) {
  if (length < FMinPatternLength) return -1;
  const TrieNode* node = &trie();
  for (std::uint32_t k = 0; k < length; ++k) {
    node = node->children[pattern[k]].get();
    if (!node) return -1;
  }
  return node->index;
}

std::int32_t DataViewSearchDb::registerPattern(const void* pattern, std::uint32_t length) {
  if (length < FMinPatternLength) return -1;
  const auto* bytes = static_cast<const std::uint8_t*>(pattern);
  if (const std::int32_t known = lookup(bytes, length); known >= 0) return known;
  auto info = std::make_unique<PatternInfo>();
  info->Pattern.assign(bytes, bytes + length);
  FPatterns.push_back(std::move(info));
  FMaxPatternSize = std::max(FMaxPatternSize, length);
  // Every chunk is scanned again for the new pattern when a search needs it;
  // positions found for the other patterns stay (sets ignore repeats).
  FTrie.reset();
  FScannedRanges.clear();
  return static_cast<std::int32_t>(FPatterns.size() - 1);
}

std::int64_t DataViewSearchDb::scanFor(const void* pattern, std::uint32_t length, std::uint64_t begin,
                                       std::uint64_t end) {
  if (!FView) return -1;
  const auto* bytes = static_cast<const std::uint8_t*>(pattern);
  if (length < FMinPatternLength) return FView->linearFind(pattern, length, begin, end);
  const std::int32_t index = lookup(bytes, length);
  if (index < 0) {
    LOG_WARNING << "Scan for unregistered pattern: " << Log::ObjectLogLineLabel("Pattern")
                << Utils::toHexEscaped(bytes, length, true) << Log::ObjectLogLineOptionalSpace()
                << Log::ObjectLogLineLabel("Begin") << std::hex << begin << Log::ObjectLogLineOptionalSpace()
                << Log::ObjectLogLineLabel("End") << end;
    return FView->linearFind(pattern, length, begin, end);
  }

  end = std::min(end, FView->byteSize());
  if (begin >= end) return -1;
  const std::set<std::uint64_t>& found = FPatterns[index]->FoundPositions;
  // Stepping while c < end visits the same chunks as stepping up to end
  // rounded up to a chunk, without overflowing near 2^64.
  for (std::uint64_t c = begin - begin % FChunkSize; c < end;) {
    if (!FScannedRanges.contains(Extent(c, c + 1))) scanChunk(c);
    auto it = found.lower_bound(begin);
    if (it != found.end() && *it - c < FChunkSize) return *it < end ? static_cast<std::int64_t>(*it) : -1;
    const auto next = Utils::checkedAdd(c, FChunkSize);
    if (!next) break;
    c = *next;
  }
  return -1;
}

void DataViewSearchDb::scanChunk(std::uint64_t chunkStart) {
  const std::uint64_t size = FView->byteSize();
  if (chunkStart >= size) return;
  // The chunk's positions, and the bytes their matches may reach.
  const std::uint64_t positions = std::min<std::uint64_t>(FChunkSize, size - chunkStart);
  const std::uint64_t reach = std::min(std::uint64_t{FChunkSize} + FMaxPatternSize - 1, size - chunkStart);

  // Read piece by piece, each inside one segment of the view: a read across
  // a segment's end makes a cached view copy both segments out (2 MiB for
  // each chunk). A walk still open at a piece's end goes on in the next
  // piece; the bytes behind the chunk's positions are read only for such
  // walks. What is found counts only once every read has succeeded.
  const TrieNode& root = trie();
  FHits.clear();
  FOpenWalks.clear();
  for (std::uint64_t at = 0; at < positions || (!FOpenWalks.empty() && at < reach);) {
    std::uint64_t pieceEnd = reach;
    if (const std::uint32_t segment = FView->segmentLength(); segment != 0) {
      const std::int64_t segmentBegin = FView->segmentBegin(chunkStart + at);
      const std::int64_t segmentEnd = segmentBegin + static_cast<std::int64_t>(segment);
      if (segmentEnd > 0 && static_cast<std::uint64_t>(segmentEnd) > chunkStart + at)
        pieceEnd = std::min(reach, static_cast<std::uint64_t>(segmentEnd) - chunkStart);
    }
    const std::uint8_t* data = FView->data(chunkStart + at, static_cast<std::uint32_t>(pieceEnd - at));
    // Unreadable now is not unreadable for ever (a retried device read, a view
    // that fails while a scan is cancelled): the chunk stays unscanned and the
    // next search that reaches it reads it again.
    if (!data) return;
    // The trie from `node` over the piece's bytes from k on, for a match
    // that begins at `position`.
    const auto walk = [&](std::uint64_t position, const TrieNode* node, std::uint64_t k) {
      for (; k < pieceEnd; ++k) {
        node = node->children[data[k - at]].get();
        if (!node) return;
        if (node->index >= 0) FHits.emplace_back(node->index, chunkStart + position);
      }
      if (pieceEnd < reach) FNextWalks.push_back(OpenWalk{position, node});
    };
    FNextWalks.clear();
    for (const OpenWalk& open : FOpenWalks) walk(open.position, open.node, at);
    // Every pattern has three bytes at least: a position whose two bytes begin
    // none is passed with one table lookup (most of them in foreign data).
    const std::uint64_t startsEnd = std::min(pieceEnd, positions);
    const std::uint64_t pairsEnd = std::min(startsEnd, pieceEnd - 1);
    std::uint64_t s = at;
#if defined(__SSE2__)
    // Sixteen positions a step, each compared with every pattern's first two
    // bytes at once: in random data one position in thousands goes on to the
    // trie. Byte by byte, this walk was a third of a scan of random data; by
    // first bytes alone, a third of the steps still stopped at a position.
    if (!FFirstPairList.empty() && FFirstPairList.size() <= kMaxVectorFirstPairs) {
#if defined(VX5_PAIR_WALK_AVX2)
      if (kHasAvx2 && s < pairsEnd) {
        const std::uint64_t from = s;
        s += walkPairsWide(data + (s - at), pairsEnd - s, FFirstPairList,
                           [&](std::uint64_t p) { walk(from + p, &root, from + p); });
      }
#endif
      __m128i firsts[kMaxVectorFirstPairs];
      __m128i seconds[kMaxVectorFirstPairs];
      for (std::size_t i = 0; i < FFirstPairList.size(); ++i) {
        firsts[i] = _mm_set1_epi8(static_cast<char>(FFirstPairList[i] & 0xFF));
        seconds[i] = _mm_set1_epi8(static_cast<char>(FFirstPairList[i] >> 8));
      }
      // Position p's pair is bytes p and p + 1: the second load reaches one
      // byte past the sixteen positions, inside the piece (pairsEnd < pieceEnd).
      for (; s + 16 <= pairsEnd; s += 16) {
        const std::uint8_t* bytes = data + (s - at);
        _mm_prefetch(reinterpret_cast<const char*>(bytes) + 4096, _MM_HINT_T0);
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 1));
        __m128i any = _mm_and_si128(_mm_cmpeq_epi8(block, firsts[0]), _mm_cmpeq_epi8(next, seconds[0]));
        for (std::size_t i = 1; i < FFirstPairList.size(); ++i)
          any = _mm_or_si128(any, _mm_and_si128(_mm_cmpeq_epi8(block, firsts[i]), _mm_cmpeq_epi8(next, seconds[i])));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(any)); mask != 0; mask &= mask - 1) {
          const std::uint64_t p = s + static_cast<unsigned>(__builtin_ctz(mask));
          walk(p, &root, p);
        }
      }
    }
    if (!FFirstBytes.empty() && FFirstBytes.size() <= kMaxVectorFirstBytes) {
      __m128i firsts[kMaxVectorFirstBytes];
      for (std::size_t i = 0; i < FFirstBytes.size(); ++i) firsts[i] = _mm_set1_epi8(static_cast<char>(FFirstBytes[i]));
      for (; s + 16 <= pairsEnd; s += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + (s - at)));
        __m128i any = _mm_cmpeq_epi8(block, firsts[0]);
        for (std::size_t i = 1; i < FFirstBytes.size(); ++i) any = _mm_or_si128(any, _mm_cmpeq_epi8(block, firsts[i]));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(any)); mask != 0; mask &= mask - 1) {
          const std::uint64_t p = s + static_cast<unsigned>(__builtin_ctz(mask));
          const std::uint8_t* pair = data + (p - at);
          if (FFirstPairs[pair[0] | pair[1] << 8]) walk(p, &root, p);
        }
      }
    }
#endif
    for (; s < pairsEnd; ++s) {
      const std::uint8_t* pair = data + (s - at);
      if (FFirstPairs[pair[0] | pair[1] << 8]) walk(s, &root, s);
    }
    for (; s < startsEnd; ++s)
      if (root.children[data[s - at]]) walk(s, &root, s);
    FOpenWalks.swap(FNextWalks);
    at = pieceEnd;
  }
  for (const auto& [index, position] : FHits) FPatterns[index]->FoundPositions.insert(position);
  if (reach + 1 > FMaxPatternSize) FScannedRanges.insert(chunkStart, chunkStart + reach + 1 - FMaxPatternSize);
}

void DataViewSearchDb::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FPatterns", FPatterns);
  Log::logField(logger, "FScannedRanges", FScannedRanges);
  Log::logField(logger, "FMaxPatternSize", FMaxPatternSize);
}

void DataViewSearchDb::PatternInfo::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "Pattern", Utils::toHexEscaped(Pattern.data(), Pattern.size(), true));
  Log::logField(logger, "FoundPositions", FoundPositions);
}

}  // namespace Utils

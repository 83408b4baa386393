#pragma once

#include "BlockIO/ExtentSet.h"

#include <bitset>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Log {
class ObjectLogger;
}

namespace Utils {

class DataView;

// Answers repeated searches for registered byte patterns over one large view:
// the view is read in 512 KiB chunks (never across one of its segments),
// each chunk is walked once for all patterns with a byte trie, and every
// position found is remembered.
// Used by one thread (the content scan) through the one view it is bound to.
class DataViewSearchDb {
 public:
  struct PatternInfo {
    std::vector<std::uint8_t> Pattern;
    std::set<std::uint64_t> FoundPositions;
    void log(Log::ObjectLogger& logger) const;
  };

  static constexpr std::uint64_t kMinPatternLength = 3;
  static constexpr std::uint32_t kChunkSize = 524288;

  DataViewSearchDb();
  ~DataViewSearchDb();
  DataViewSearchDb(const DataViewSearchDb&) = delete;
  DataViewSearchDb& operator=(const DataViewSearchDb&) = delete;

  // Called by DataView::setSearchDb only. Binding another view (or none)
  // forgets every position found and every chunk scanned; patterns stay.
  void setView(DataView* view);
  DataView* view() const { return FView; }

  // Index of the pattern (an equal pattern keeps its index); -1 for patterns
  // shorter than kMinPatternLength, which are searched linearly.
  std::int32_t registerPattern(const void* pattern, std::uint32_t length);

  // First position p in [begin, end) where the pattern starts (it may run past
  // end), -1 when none. Unregistered or short patterns: the view's linear search.
  std::int64_t scanFor(const void* pattern, std::uint32_t length, std::uint64_t begin,
                       std::uint64_t end);

  const std::vector<std::unique_ptr<PatternInfo>>& patterns() const { return FPatterns; }
  const ExtentSet& scannedRanges() const { return FScannedRanges; }
  void log(Log::ObjectLogger& logger) const;

 private:
  struct TrieNode;

  TrieNode& trie();
  std::int32_t lookup(const std::uint8_t* pattern, std::uint32_t length);
  void scanChunk(std::uint64_t chunkStart);

  std::uint64_t FMinPatternLength = kMinPatternLength;
  std::uint32_t FChunkSize = kChunkSize;
  DataView* FView = nullptr;
  std::vector<std::unique_ptr<PatternInfo>> FPatterns;
  std::unique_ptr<TrieNode> FTrie;
  // Bit (b0 | b1 << 8) is set when a pattern begins with b0 b1; built with
  // the trie.
  std::bitset<65536> FFirstPairs;
  // The bytes the patterns begin with, each once; built with the trie. Few
  // of them let a chunk be passed 16 bytes a step, looking only at the
  // positions that hold one.
  std::vector<std::uint8_t> FFirstBytes;
  // The distinct pairs of FFirstPairs, each once (b0 | b1 << 8).
  std::vector<std::uint16_t> FFirstPairList;
  ExtentSet FScannedRanges;
  std::uint32_t FMaxPatternSize = 0;
  // Scratch of scanChunk, kept to spare allocations: the matches of the
  // chunk (pattern index, position), and the trie walks still open at the
  // end of the piece read (position from the chunk's start, node reached).
  struct OpenWalk {
    std::uint64_t position;
    const TrieNode* node;
  };
  std::vector<std::pair<std::int32_t, std::uint64_t>> FHits;
  std::vector<OpenWalk> FOpenWalks;
  std::vector<OpenWalk> FNextWalks;
};

}  // namespace Utils

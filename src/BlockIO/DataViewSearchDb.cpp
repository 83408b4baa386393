#include "BlockIO/DataViewSearchDb.h"

#include "BlockIO/DataView.h"
#include "Foundation/Log.h"
#include "Foundation/StringConversion.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace Utils {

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
  const std::uint64_t want = std::uint64_t{FChunkSize} + FMaxPatternSize - 1;
  const std::uint64_t n = std::min(want, size - chunkStart);
  const std::uint8_t* data = FView->data(chunkStart, static_cast<std::uint32_t>(n));
  // Unreadable now is not unreadable for ever (a retried device read, a view
  // that fails while a scan is cancelled): the chunk stays unscanned and the
  // next search that reaches it reads it again.
  if (!data) return;
  if (n + 1 > FMaxPatternSize) FScannedRanges.insert(chunkStart, chunkStart + n + 1 - FMaxPatternSize);

  const TrieNode& root = trie();
  for (std::uint64_t s = 0; s < n; ++s) {
    const TrieNode* node = root.children[data[s]].get();
    for (std::uint64_t k = s + 1; node; ++k) {
      if (node->index >= 0) FPatterns[node->index]->FoundPositions.insert(chunkStart + s);
      if (k >= n) break;
      node = node->children[data[k]].get();
    }
  }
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

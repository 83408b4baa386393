#include "BlockIO/BadSectorFile.h"

#include "Foundation/File.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace Utils {

using namespace ErrorCodes;

namespace {

constexpr std::uint64_t unit = 512;
// A list longer than this is not a list this program wrote.
constexpr std::uint64_t maxFileBytes = 64ull << 20;
constexpr std::uint64_t maxNumber = std::numeric_limits<std::uint64_t>::max() / unit;

bool parseNumber(const char*& at, const char* end, std::uint64_t& value) {
  while (at < end && (*at == ' ' || *at == '\t')) ++at;
  const auto [next, error] = std::from_chars(at, end, value);
  if (error != std::errc() || next == at) return false;
  at = next;
  return true;
}

}  // namespace

std::string badSectorFilePath(const std::string& imagePath) { return imagePath + ".badsectors"; }

EResult writeBadSectorFile(const std::string& path, const std::vector<BadSectorMap::Range>& ranges,
                           std::uint32_t sectorSize, const Files::FileOwner& owner) {
  const std::uint64_t size = sectorSize == 0 ? unit : sectorSize;
  std::string text = "# Sectors the copy could not read (zeros in the image): first and count, in 512-byte sectors\n";
  std::uint64_t lastBegin = 0;
  std::uint64_t lastEnd = 0;
  bool pending = false;
  auto flush = [&] {
    if (pending) text += std::to_string(lastBegin) + " " + std::to_string(lastEnd - lastBegin) + "\n";
  };
  for (const BadSectorMap::Range& r : ranges) {
    // Whole 512-byte sectors that hold the range's bytes.
    const unsigned __int128 byteBegin = static_cast<unsigned __int128>(r.first) * size;
    const unsigned __int128 byteEnd = static_cast<unsigned __int128>(r.end()) * size;
    const auto begin = static_cast<std::uint64_t>(std::min<unsigned __int128>(byteBegin / unit, maxNumber));
    const auto end = static_cast<std::uint64_t>(std::min<unsigned __int128>((byteEnd + unit - 1) / unit, maxNumber));
    if (end <= begin) continue;
    if (pending && begin <= lastEnd) {
      lastEnd = std::max(lastEnd, end);
      continue;
    }
    flush();
    lastBegin = begin;
    lastEnd = end;
    pending = true;
  }
  flush();
  Files::File file(path);
  if (!file.createForUser(owner)) return mapOSError(file.lastError());
  for (std::size_t at = 0; at < text.size();) {
    const auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(text.size() - at, 1u << 20));
    if (file.write(text.data() + at, piece) != piece) return mapOSError(file.lastError());
    at += piece;
  }
  if (!file.close()) return mapOSError(file.lastError());
  return resOK;
}

EResult readBadSectorFile(const std::string& path, std::uint64_t imageOffset, std::uint32_t blockSize,
                          std::uint64_t blockCount, BadSectorMap& map) {
  if (blockSize == 0) return resInvalidParameter;
  Files::File file(path);
  if (!file.open(false)) return mapOSError(file.lastError());
  std::string text;
  char buffer[65536];
  for (;;) {
    const std::uint32_t got = file.read(buffer, sizeof buffer);
    if (got == 0) break;
    text.append(buffer, got);
    if (text.size() > maxFileBytes) return resInvalidConfiguration;
  }
  if (file.lastError() != 0) return mapOSError(file.lastError());

  std::vector<BadSectorMap::Range> blocks;
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end) {
    const char* lineEnd = std::find(at, end, '\n');
    const char* p = at;
    while (p < lineEnd && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
    if (p < lineEnd && *p != '#') {
      std::uint64_t first = 0;
      std::uint64_t count = 0;
      if (!parseNumber(p, lineEnd, first) || !parseNumber(p, lineEnd, count)) return resInvalidConfiguration;
      while (p < lineEnd && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
      if (p != lineEnd || count == 0 || first > maxNumber || count > maxNumber - first) return resInvalidConfiguration;
      // The device's blocks that hold any of the range's bytes.
      const std::uint64_t byteBegin = first * unit;
      const std::uint64_t byteEnd = (first + count) * unit;
      if (byteEnd > imageOffset) {
        const std::uint64_t from = byteBegin > imageOffset ? byteBegin - imageOffset : 0;
        const std::uint64_t to = byteEnd - imageOffset;
        const std::uint64_t firstBlock = from / blockSize;
        const std::uint64_t endBlock = std::min(blockCount, to / blockSize + (to % blockSize != 0 ? 1 : 0));
        if (firstBlock < endBlock) blocks.push_back({firstBlock, endBlock - firstBlock});
      }
    }
    at = lineEnd < end ? lineEnd + 1 : end;
  }
  for (const BadSectorMap::Range& r : blocks) map.add(r.first, r.count);
  return resOK;
}

}  // namespace Utils

#include "BlockIO/BadSectorFile.h"

#include "Foundation/File.h"
#include "Foundation/PathNames.h"
#include "Foundation/Sha256.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>

namespace Utils {

using namespace ErrorCodes;

namespace {

constexpr std::uint64_t unit = 512;
// A list longer than this is not a list this program wrote.
constexpr std::uint64_t maxFileBytes = 64ull << 20;
constexpr std::uint64_t maxNumber = std::numeric_limits<std::uint64_t>::max() / unit;

constexpr std::string_view magicLine = "# VX5 bad-sector map 2";
constexpr std::string_view sizePrefix = "# image size ";
constexpr std::string_view sizeSuffix = " bytes";
constexpr std::string_view hashPrefix = "# image sha256 of first and last MiB ";
constexpr std::string_view ddrescueMagic = "# Mapfile. Created by GNU ddrescue";
constexpr std::string_view ddrescueCommand = "# Command line: ";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmed(std::string_view line) {
  while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
  return line;
}

// The lines of `text`, without their ends; the last one also without a '\n'.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(trimmed(text.substr(0, end)));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// A number at the front of `rest`, decimal, or hexadecimal after "0x" when
// `allowHex`; the rest follows it (blanks before it skipped).
bool takeNumber(std::string_view& rest, std::uint64_t& value, bool allowHex) {
  while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
  int base = 10;
  if (allowHex && rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    base = 16;
    rest.remove_prefix(2);
  }
  const auto [next, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, base);
  if (error != std::errc() || next == rest.data()) return false;
  rest.remove_prefix(static_cast<std::size_t>(next - rest.data()));
  return true;
}

bool isLowerHex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

BadSectorMapVerdict refused(EBadSectorMapUse use, std::string detail) { return {use, std::move(detail)}; }

std::string lineText(std::size_t index) { return "line " + std::to_string(index + 1); }

// Our own map: the header names the image, then ranges of 512-byte sectors.
BadSectorMapVerdict parseOwnMap(const std::vector<std::string_view>& lines, const ImageIdentity& image,
                                std::vector<BadSectorMap::Range>& byteRanges) {
  bool sizeNamed = false;
  bool hashNamed = false;
  std::uint64_t namedSize = 0;
  std::string_view namedHash;
  std::size_t at = 1;
  // The header: the comments up to the first range.
  for (; at < lines.size() && (lines[at].empty() || lines[at].front() == '#'); ++at) {
    std::string_view line = lines[at];
    if (line.substr(0, sizePrefix.size()) == sizePrefix) {
      line.remove_prefix(sizePrefix.size());
      if (!takeNumber(line, namedSize, false) || line != sizeSuffix)
        return refused(EBadSectorMapUse::damaged, lineText(at) + " is no image size");
      sizeNamed = true;
    } else if (line.substr(0, hashPrefix.size()) == hashPrefix) {
      namedHash = line.substr(hashPrefix.size());
      if (namedHash.size() != 64 || !isLowerHex(namedHash))
        return refused(EBadSectorMapUse::damaged, lineText(at) + " is no SHA-256 sum");
      hashNamed = true;
    }
  }
  if (!sizeNamed || !hashNamed) return refused(EBadSectorMapUse::unnamed, "it does not name the image it was made for");
  if (namedSize != image.size)
    return refused(EBadSectorMapUse::otherImage, "it was made for an image of " + std::to_string(namedSize) +
                                                     " bytes; this one has " + std::to_string(image.size));
  if (namedHash != image.sha256)
    return refused(EBadSectorMapUse::otherImage,
                   "it was made for another image of the same size (its first or last MiB differ)");

  std::vector<BadSectorMap::Range> ranges;
  for (; at < lines.size(); ++at) {
    std::string_view line = lines[at];
    if (line.empty() || line.front() == '#') continue;
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    if (!takeNumber(line, first, false) || !takeNumber(line, count, false) || !trimmed(line).empty() ||
        count == 0 || first > maxNumber || count > maxNumber - first)
      return refused(EBadSectorMapUse::damaged, lineText(at) + " is no range of sectors");
    ranges.push_back({first * unit, count * unit});
  }
  byteRanges = std::move(ranges);
  return {EBadSectorMapUse::used, {}};
}

// The arguments of a command line as ddrescue's mapfile quotes it: split at
// blanks (it writes them so; a file name with a blank cannot be told apart).
std::vector<std::string_view> wordsOf(std::string_view text) {
  std::vector<std::string_view> words;
  while (!text.empty()) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    std::size_t end = 0;
    while (end < text.size() && !isBlank(text[end])) ++end;
    if (end != 0) words.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return words;
}

std::string_view lastComponent(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A GNU ddrescue mapfile: comments with the command line, a status line, then
// "pos size status" blocks in bytes, which must cover the image exactly.
BadSectorMapVerdict parseDdrescueMap(const std::vector<std::string_view>& lines, const ImageIdentity& image,
                                     std::vector<BadSectorMap::Range>& byteRanges) {
  bool namesImage = false;
  std::size_t at = 0;
  for (; at < lines.size() && (lines[at].empty() || lines[at].front() == '#'); ++at) {
    const std::string_view line = lines[at];
    if (line.substr(0, ddrescueCommand.size()) != ddrescueCommand) continue;
    // ddrescue [options] infile outfile [mapfile]: the output file is the
    // second of the words that are no option. An option's separate value
    // ("-b 4096") could pass for a file, so any of the later words that
    // names the image will do; an output position shifts every block.
    const std::vector<std::string_view> words = wordsOf(line.substr(ddrescueCommand.size()));
    std::size_t files = 0;
    for (std::size_t i = 1; i < words.size(); ++i) {
      const std::string_view word = words[i];
      if (word.substr(0, 2) == "--") {
        if (word.substr(0, 17) == "--output-position") return refused(EBadSectorMapUse::otherImage,
                                                                      "its copy was written at an output position");
        continue;
      }
      if (word.size() > 1 && word.front() == '-') {
        if (word.find('o') != std::string_view::npos)
          return refused(EBadSectorMapUse::otherImage, "its copy was written at an output position");
        continue;
      }
      if (++files >= 2 && !image.fileName.empty() && lastComponent(word) == image.fileName) namesImage = true;
    }
  }
  if (!namesImage) return refused(EBadSectorMapUse::unnamed, "its command line does not name " + image.fileName);
  // The status line: current position, status and (newer versions) pass.
  if (at >= lines.size()) return refused(EBadSectorMapUse::damaged, "it ends before its status line");
  {
    std::string_view line = lines[at];
    std::uint64_t position = 0;
    if (!takeNumber(line, position, true)) return refused(EBadSectorMapUse::damaged, lineText(at) + " is no status");
    ++at;
  }
  std::vector<BadSectorMap::Range> ranges;
  std::uint64_t covered = 0;
  for (; at < lines.size(); ++at) {
    std::string_view line = lines[at];
    if (line.empty() || line.front() == '#') continue;
    std::uint64_t position = 0;
    std::uint64_t size = 0;
    if (!takeNumber(line, position, true) || !takeNumber(line, size, true))
      return refused(EBadSectorMapUse::damaged, lineText(at) + " is no block");
    const std::string_view status = trimmed(line);
    if (status.size() != 1 || std::string_view("?*/-+").find(status.front()) == std::string_view::npos)
      return refused(EBadSectorMapUse::damaged, lineText(at) + " has no block status");
    if (position != covered || size == 0 || size > image.size - std::min(image.size, position))
      return refused(EBadSectorMapUse::otherImage, lineText(at) + " lies outside the image or out of order");
    covered = position + size;
    if (status.front() != '+') ranges.push_back({position, size});
  }
  if (covered != image.size)
    return refused(EBadSectorMapUse::otherImage, "its blocks cover " + std::to_string(covered) +
                                                     " bytes; the image has " + std::to_string(image.size));
  byteRanges = std::move(ranges);
  return {EBadSectorMapUse::used, {}};
}

}  // namespace

const char* badSectorMapUseText(EBadSectorMapUse use) {
  switch (use) {
    case EBadSectorMapUse::absent: return "absent";
    case EBadSectorMapUse::used: return "used";
    case EBadSectorMapUse::unnamed: return "unnamed";
    case EBadSectorMapUse::otherImage: return "other image";
    case EBadSectorMapUse::damaged: return "damaged";
    case EBadSectorMapUse::unreadable: return "unreadable";
  }
  return "damaged";
}

EResult identifyImage(const std::string& imagePath, ImageIdentity& identity) {
  Files::File file(imagePath);
  if (!file.open(false)) return mapOSError(file.lastError());
  const std::int64_t size = file.size();
  if (size < 0) return mapOSError(file.lastError());
  ImageIdentity made;
  made.size = static_cast<std::uint64_t>(size);
  made.fileName = Files::fileNameOf(imagePath);
  const std::uint64_t piece = std::min(made.size, ImageIdentity::hashedBytes);
  Sha256 sum;
  std::vector<char> buffer(static_cast<std::size_t>(piece));
  for (const std::uint64_t from : {std::uint64_t{0}, made.size - piece}) {
    if (!file.seekTo(from)) return mapOSError(file.lastError());
    std::uint64_t got = 0;
    while (got < piece) {
      const std::uint32_t n = file.read(buffer.data() + got, static_cast<std::uint32_t>(piece - got));
      if (n == 0) return file.lastError() != 0 ? mapOSError(file.lastError()) : resIncompleteIO;
      got += n;
    }
    sum.add(buffer.data(), buffer.size());
  }
  made.sha256 = sum.hexDigest();
  identity = std::move(made);
  return resOK;
}

std::string badSectorFilePath(const std::string& imagePath) { return imagePath + ".badsectors"; }

std::string badSectorFileText(const std::vector<BadSectorMap::Range>& ranges, std::uint32_t sectorSize,
                              const ImageIdentity& image) {
  const std::uint64_t size = sectorSize == 0 ? unit : sectorSize;
  std::string text(magicLine);
  text += "\n";
  text += std::string(sizePrefix) + std::to_string(image.size) + std::string(sizeSuffix) + "\n";
  text += std::string(hashPrefix) + image.sha256 + "\n";
  text += "# Sectors the copy could not read (zeros in the image): first and count, in 512-byte sectors\n";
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
  return text;
}

EResult writeBadSectorFile(const std::string& path, const std::vector<BadSectorMap::Range>& ranges,
                           std::uint32_t sectorSize, const ImageIdentity& image, const Files::FileOwner& owner) {
  const std::string text = badSectorFileText(ranges, sectorSize, image);
  Files::File file(path);
  if (!file.createExclusive(0666))
    return file.lastError() == EEXIST ? resAlreadyExists : mapOSError(file.lastError());
  // The file is ours from here: one that is not whole, or not the user's, goes.
  auto fail = [&](int error) {
    if (file.isOpen()) (void)file.close();
    (void)file.remove();
    return mapOSError(error);
  };
  if (const int error = owner.giveTo(file.descriptor()); error != 0) return fail(error);
  for (std::size_t at = 0; at < text.size();) {
    const auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(text.size() - at, 1u << 20));
    if (file.write(text.data() + at, piece) != piece) return fail(file.lastError());
    at += piece;
  }
  if (!file.close()) return fail(file.lastError());
  return resOK;
}

BadSectorMapVerdict parseBadSectorFile(std::string_view text, const ImageIdentity& image,
                                       std::vector<BadSectorMap::Range>& byteRanges) {
  byteRanges.clear();
  if (text.size() > maxFileBytes) return refused(EBadSectorMapUse::damaged, "it is too long to be a map");
  const std::vector<std::string_view> lines = linesOf(text);
  if (!lines.empty() && lines.front() == magicLine) return parseOwnMap(lines, image, byteRanges);
  if (!lines.empty() && lines.front().substr(0, ddrescueMagic.size()) == ddrescueMagic)
    return parseDdrescueMap(lines, image, byteRanges);
  return refused(EBadSectorMapUse::unnamed,
                 "it does not name the image it was made for (an older map, or none of ours)");
}

BadSectorMapVerdict readBadSectorFile(const std::string& path, const std::string& imagePath,
                                      std::uint64_t imageOffset, std::uint32_t blockSize, std::uint64_t blockCount,
                                      BadSectorMap& map) {
  if (blockSize == 0) return refused(EBadSectorMapUse::unreadable, "the device has no block size");
  Files::File file(path);
  if (!file.open(false)) {
    if (file.lastError() == ENOENT) return {};
    return refused(EBadSectorMapUse::unreadable, std::string("it cannot be opened: ") +
                                                     resultAsString(mapOSError(file.lastError())));
  }
  std::string text;
  std::vector<char> buffer(65536);
  for (;;) {
    const std::uint32_t got = file.read(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    if (got == 0) break;
    text.append(buffer.data(), got);
    if (text.size() > maxFileBytes) return refused(EBadSectorMapUse::damaged, "it is too long to be a map");
  }
  if (file.lastError() != 0)
    return refused(EBadSectorMapUse::unreadable,
                   std::string("it cannot be read: ") + resultAsString(mapOSError(file.lastError())));

  ImageIdentity image;
  if (const EResult identified = identifyImage(imagePath, image); identified != resOK)
    return refused(EBadSectorMapUse::unreadable,
                   std::string("the image cannot be read to check it: ") + resultAsString(identified));
  std::vector<BadSectorMap::Range> byteRanges;
  BadSectorMapVerdict verdict = parseBadSectorFile(text, image, byteRanges);
  if (verdict.use != EBadSectorMapUse::used) return verdict;

  std::vector<BadSectorMap::Range> blocks;
  for (const BadSectorMap::Range& r : byteRanges) {
    // The device's blocks that hold any of the range's bytes.
    const std::uint64_t byteBegin = r.first;
    const std::uint64_t byteEnd = r.first + std::min(r.count, std::numeric_limits<std::uint64_t>::max() - r.first);
    if (byteEnd <= imageOffset) continue;
    const std::uint64_t from = byteBegin > imageOffset ? byteBegin - imageOffset : 0;
    const std::uint64_t to = byteEnd - imageOffset;
    const std::uint64_t firstBlock = from / blockSize;
    const std::uint64_t endBlock = std::min(blockCount, to / blockSize + (to % blockSize != 0 ? 1 : 0));
    if (firstBlock < endBlock) blocks.push_back({firstBlock, endBlock - firstBlock});
  }
  for (const BadSectorMap::Range& r : blocks) map.add(r.first, r.count);
  return verdict;
}

}  // namespace Utils

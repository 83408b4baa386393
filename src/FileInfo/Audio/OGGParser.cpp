#include "FileInfo/Audio/OGGParser.h"

#include "Foundation/ByteOrder.h"

#include <cstring>
#include <optional>
#include <unordered_set>

namespace FileInf {

namespace {

constexpr std::uint8_t beginsStream = 0x02;
constexpr std::uint8_t endsStream = 0x04;
// Real files carry a handful of streams; pages claiming more are not one file.
constexpr std::size_t maxStreams = 256;

struct Page {
  std::uint8_t headerType;
  std::uint32_t serial;
  std::uint64_t length;  // header, segment table and body
};

}  // namespace

OGGParser::~OGGParser() = default;

ParseResult OGGParser::doParse() {
  const std::uint8_t* first = atp<std::uint8_t>(0, pageHeaderSize);
  if (std::memcmp(first, "OggS", 4) != 0) return ParseResult::NotMine;
  // A file starts with a stream's first page, and that page alone.
  if (first[5] != beginsStream) return ParseResult::NotMine;

  // The whole page at `position`, or nothing when it is none or not all there.
  const auto readPage = [this](std::uint64_t position) -> std::optional<Page> {
    const std::uint8_t* header = data(position, pageHeaderSize);
    if (header == nullptr || std::memcmp(header, "OggS", 4) != 0) return std::nullopt;
    const std::uint8_t segments = header[26];
    Page page{header[5], Utils::loadLE32(header + 14), std::uint64_t{pageHeaderSize} + segments};
    const std::uint8_t* lacing = data(position + pageHeaderSize, segments);
    if (lacing == nullptr) return std::nullopt;
    for (unsigned i = 0; i < segments; ++i) page.length += lacing[i];
    // The body is at most 255 x 255 bytes, so this asks for no huge range.
    if (data(position, static_cast<std::uint32_t>(page.length)) == nullptr) return std::nullopt;
    return page;
  };

  std::unordered_set<std::uint32_t> open;
  std::unordered_set<std::uint32_t> ended;
  std::uint64_t position = 0;
  for (;;) {
    const std::optional<Page> page = readPage(position);
    if (!page) break;
    if ((page->headerType & beginsStream) != 0) {
      // Streams of one file all begin before any of them ends; a stream that
      // begins after that is the next file.
      if (!ended.empty() || open.count(page->serial) != 0 || open.size() == maxStreams) break;
      open.insert(page->serial);
    } else if (open.count(page->serial) == 0) {
      break;  // a page of no stream of this file
    }
    position += page->length;
    if ((page->headerType & endsStream) != 0) {
      open.erase(page->serial);
      ended.insert(page->serial);
      if (open.empty()) break;
    }
  }
  if (position == 0) return ParseResult::CutShort;  // the first page is not all there
  setFileType(ftOGG);
  setFileSize(position);
  return ParseResult::Parsed;
}

}  // namespace FileInf

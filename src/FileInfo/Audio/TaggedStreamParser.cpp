#include "FileInfo/Audio/TaggedStreamParser.h"

#include "FileInfo/Audio/ID3Parser.h"
#include "Foundation/ByteOrder.h"

#include <cstring>

namespace FileInf {

namespace {

constexpr std::uint64_t footerSize = 10;
// How far behind the first "LYRICS" of a Lyrics3 block its end is looked for.
constexpr std::uint64_t lyricsSpan = 8192;
// The window behind a "3DI" footer for the Lyrics3 and "TAG" searches.
constexpr std::uint64_t windowAfterFooter = 64;

}  // namespace

TaggedStreamParser::TaggedStreamParser(Utils::DataView& parent, std::uint64_t offset, std::uint64_t limit)
    : Parser(parent, offset, limit) {}

TaggedStreamParser::~TaggedStreamParser() = default;

void TaggedStreamParser::reset() { FTagParser.reset(); }

ParseResult TaggedStreamParser::doParse() {
  startWalk();
  FFrameCount = 0;
  FPosition = 0;

  if (std::memcmp(atp<char>(0, 3), "ID3", 3) == 0 && !parseID3Tag()) return ParseResult::NotMine;

  std::uint64_t lastStart = 0;
  std::uint64_t end = 0;
  for (;;) {
    lastStart = end;
    end = FPosition;
    if (!parseFrame()) break;
  }
  if (FFrameCount < minimumFrames) return ParseResult::NotMine;

  setFileType(streamType());
  setFileSize(FPosition);
  return parseTrailingTags(lastStart, end);
}

ParseResult TaggedStreamParser::parseTrailingTags(std::uint64_t lastStart, std::uint64_t end) {
  ParseResult result = ParseResult::Parsed;
  bool found = false;
  FPosition = lastStart;
  std::uint64_t window = static_cast<std::uint32_t>(3 * (end - lastStart));

  const std::int64_t footer = find("3DI", 3, FPosition, FPosition + window);
  if (footer >= 0) {
    found = true;
    if (!parseFooterTag(static_cast<std::uint64_t>(footer))) {
      FPosition = static_cast<std::uint64_t>(footer);
      result = ParseResult::Partial;
    }
    window = windowAfterFooter;
  }

  const std::int64_t lyrics = find("LYRICS", 6, FPosition, FPosition + window);
  if (lyrics >= 0) {
    // Only a block whose end marker is there counts; a stray "LYRICS" in the
    // audio data must not cut the last frame off.
    const auto first = static_cast<std::uint64_t>(lyrics);
    const std::int64_t last = find("LYRICS", 6, first + 1, first + lyricsSpan);
    if (last >= 0) {
      const char* marker = atpnothrow<char>(static_cast<std::uint64_t>(last), 9);
      if (marker != nullptr && (std::memcmp(marker, "LYRICS200", 9) == 0 || std::memcmp(marker, "LYRICSEND", 9) == 0)) {
        found = true;
        FPosition = static_cast<std::uint64_t>(last) + 9;
      }
    }
  }

  const std::int64_t tag = find("TAG", 3, FPosition, FPosition + window);
  if (tag >= 0) {
    found = true;
    FPosition = static_cast<std::uint64_t>(tag);
    if (!parseID3Tag()) result = ParseResult::Partial;
  }

  if (!found) FPosition = end;
  if (wantFileSize()) setFileSize(FPosition);
  return result;
}

bool TaggedStreamParser::parseFooterTag(std::uint64_t footer) {
  FTagParser.reset();
  const std::uint8_t* record = atpnothrow<std::uint8_t>(footer, footerSize);
  if (record == nullptr) return false;
  const std::uint64_t body = ID3Parser::decodeValue(Utils::loadBE32(record + 6));
  if (footer < body + footerSize) return false;
  const std::uint64_t header = footer - body - footerSize;
  const char* signature = atpnothrow<char>(header, 3);
  if (signature == nullptr || std::memcmp(signature, "ID3", 3) != 0) return false;
  FPosition = header;
  if (!parseID3Tag()) return false;
  FPosition = footer + footerSize;
  return true;
}

bool TaggedStreamParser::parseID3Tag() {
  FTagParser.reset();
  auto tag = std::make_unique<ID3Parser>(*this, FPosition, ~std::uint64_t{0});
  if (failed(tag->parse(parseFlags()))) return false;
  FPosition += tag->fileSize();
  FTagParser = std::move(tag);
  return true;
}

}  // namespace FileInf

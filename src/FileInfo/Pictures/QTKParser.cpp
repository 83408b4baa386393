#include "FileInfo/Pictures/QTKParser.h"

#include "Foundation/ByteOrder.h"

#include <cstring>

namespace FileInf {

QTKParser::~QTKParser() = default;

void QTKParser::reset() {
  FWidth = 0;
  FHeight = 0;
  FMake.clear();
  FModel.clear();
}

ParseResult QTKParser::doParse() {
  const std::uint8_t* magic = atpnothrow<std::uint8_t>(0, 4);
  if (magic != nullptr && std::memcmp(magic, "qktk", 4) == 0) {
    FMake = "Apple";
    FModel = "QuickTake 100";
    FHeight = Utils::msbtoh(at<std::uint16_t>(544));
    FWidth = Utils::msbtoh(at<std::uint16_t>(546));
  } else if (magic != nullptr && std::memcmp(magic, "qktn", 4) == 0) {
    FMake = "Apple";
    FModel = at<std::uint8_t>(5) != 0 ? "QuickTake 200" : "QuickTake 150";
    FWidth = 640;
    FHeight = 480;
  } else {
    return ParseResult::NotMine;
  }
  if (!wantFileSize()) return ParseResult::Parsed;

  // Positions and sums wrap in 32 bits, as the cameras' own offsets do.
  const std::uint32_t a = Utils::msbtoh(at<std::uint32_t>(8));
  if (a != 0) {
    const std::uint32_t length = Utils::msbtoh(at<std::uint32_t>(static_cast<std::uint32_t>(a + 8)));
    setFileSize(static_cast<std::uint32_t>(a + length + 12));
    return ParseResult::Parsed;
  }
  static constexpr std::uint8_t marker[4] = {0x7F, 0xFF, 0x7F, 0xFF};
  const std::int64_t m = find(marker, sizeof marker, 560, 576);
  if (m < 0) return ParseResult::Partial;
  setFileSize(static_cast<std::uint32_t>(Utils::msbtoh(at<std::uint32_t>(static_cast<std::uint64_t>(m) + 6)) + 700));
  return ParseResult::Parsed;
}

}  // namespace FileInf

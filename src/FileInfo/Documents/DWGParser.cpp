#include "FileInfo/Documents/DWGParser.h"

#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <array>
#include <optional>
#include <cstdio>
#include <cstring>

namespace FileInf {

namespace {

using Sentinel = std::array<std::uint8_t, 16>;

constexpr Sentinel imageStart = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                 0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
constexpr Sentinel imageEnd = {0xE0, 0xDA, 0x92, 0xF8, 0x2B, 0xC9, 0xD7, 0xD7,
                               0x62, 0xA8, 0x35, 0xC0, 0x62, 0xBB, 0xEF, 0xD4};
constexpr Sentinel secondHeaderStart = {0xD4, 0x7B, 0x21, 0xCE, 0x28, 0x93, 0x9F, 0xBF,
                                        0x53, 0x24, 0x40, 0x09, 0x12, 0x3C, 0xAA, 0x01};
constexpr Sentinel secondHeaderEnd = {0x2B, 0x84, 0xDE, 0x31, 0xD7, 0x6C, 0x60, 0x40,
                                      0xAC, 0xDB, 0xBF, 0xF6, 0xED, 0xC3, 0x55, 0xFE};

constexpr std::uint32_t header1315Size = 25;
constexpr std::uint32_t locatorSize = 9;
constexpr std::uint32_t maxLocators = 16;
constexpr std::uint32_t header2004Size = 0xEC;
constexpr std::uint32_t maskedBlockOffset = 0x80;
constexpr std::uint32_t maskedBlockSize = 0x6C;
constexpr std::uint32_t block2007Size = 0x3D8;

// The file-header mask of AC1018 files: byte n is bits 16 to 23 of the
// (n + 1)th value of the format's linear congruential sequence from 1.
constexpr std::array<std::uint8_t, maskedBlockSize> headerMask() {
  std::array<std::uint8_t, maskedBlockSize> mask{};
  std::uint32_t x = 1;
  for (std::uint8_t& m : mask) {
    x = x * 0x343FDu + 0x269EC3u;
    m = static_cast<std::uint8_t>(x >> 16);
  }
  return mask;
}

constexpr auto mask = headerMask();

// Lower-case hexadecimal without prefix: log lines write "0x" themselves.
std::string hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

DWGParser::~DWGParser() = default;

void DWGParser::reset() { FVersion.clear(); }

bool DWGParser::sentinelAt(std::uint64_t offset, const std::uint8_t* sentinel) {
  const std::uint8_t* bytes = atpnothrow<std::uint8_t>(offset, 16);
  return bytes != nullptr && std::memcmp(bytes, sentinel, 16) == 0;
}

ParseResult DWGParser::doParse() {
  const char* text = atp<char>(0, 6);
  FVersion.assign(text, strnlen(text, 6));
  if (FVersion == "AC1021") return parse1021();
  if (FVersion == "AC1018") return parse1018();
  if (FVersion == "AC1015" || FVersion == "AC1014" || FVersion == "AC1012") return parse13_15();
  if (FVersion == "AC1009") return parse1009();
  LOG_DEBUG << "Unhandled version '" << FVersion << "'";
  return ParseResult::NotMine;
}

ParseResult DWGParser::parse1021() {
  const std::uint8_t* block = atp<std::uint8_t>(maskedBlockOffset, block2007Size);
  const std::uint8_t* header = block - maskedBlockOffset;
  setFileSize(std::uint64_t{header[0x84]} << 16 | std::uint64_t{header[0x87]} << 8 | header[0x8A]);
  return ParseResult::Parsed;
}

ParseResult DWGParser::parse1018() {
  const std::uint8_t* header = atp<std::uint8_t>(0, header2004Size);
  std::array<std::uint8_t, maskedBlockSize> block{};
  for (std::uint32_t n = 0; n < maskedBlockSize; ++n) block[n] = header[maskedBlockOffset + n] ^ mask[n];
  const std::uint64_t secondHeader = Utils::loadLE32(block.data() + 0x34) |
                                     std::uint64_t{Utils::loadLE32(block.data() + 0x38)} << 32;
  // An address near 2^64 would wrap to a short file: none is that long.
  const std::optional<std::uint64_t> end = Utils::checkedAdd(secondHeader, std::uint64_t{maskedBlockSize});
  if (!end) return ParseResult::NotMine;
  setFileSize(*end);
  LOG_DEBUG << "SecondHeader at 0x" << hex(secondHeader);
  return ParseResult::Parsed;
}

ParseResult DWGParser::parse13_15() {
  const std::uint8_t* header = atp<std::uint8_t>(0, header1315Size);
  const std::uint64_t imageSeeker = Utils::loadLE32(header + 13);
  const std::uint32_t locators = Utils::loadLE32(header + 21);
  LOG_DEBUG << "SentinelOffset " << imageSeeker;
  if (std::memcmp(atp<std::uint8_t>(imageSeeker, 16), imageStart.data(), 16) != 0) return ParseResult::NotMine;
  if (locators > maxLocators) return ParseResult::NotMine;

  std::uint64_t size = 0;
  for (std::uint32_t i = 0; i < locators; ++i) {
    const std::uint8_t* record = atp<std::uint8_t>(header1315Size + std::uint64_t{locatorSize} * i, locatorSize);
    const std::uint32_t offset = Utils::loadLE32(record + 1);
    const std::uint32_t length = Utils::loadLE32(record + 5);
    // 64-bit: a section reaching past 4 GiB is not wrapped to a short end.
    const std::uint64_t end = std::uint64_t{offset} + length;
    size = std::max(size, end);
    setFileSize(size);
    LOG_DEBUG << "Index " << static_cast<unsigned>(record[0]) << " Offset " << offset << " Size " << length << " EOS "
              << end;
    if (size > byteSize()) break;
  }

  if (imageSeeker >= size) {
    // The preview image lies after every section.
    const std::uint32_t imageLength = Utils::lsbtoh(at<std::uint32_t>(imageSeeker + 16));
    size = imageSeeker + 20 + imageLength;
    setFileSize(size);
    if (!sentinelAt(size, imageEnd.data())) return ParseResult::Partial;
    size += 16;
  }
  if (sentinelAt(size, secondHeaderStart.data())) {
    // The second file header ends with its end sentinel; without one in
    // reach, the length ends right after the start sentinel.
    const std::int64_t end = find(secondHeaderEnd.data(), 16, size, byteSize());
    if (end >= 0) size = static_cast<std::uint64_t>(end);
    size += 16;
  }
  setFileSize(size);
  return ParseResult::Parsed;
}

ParseResult DWGParser::parse1009() {
  setFileSize(std::uint64_t{Utils::lsbtoh(at<std::uint32_t>(36))} + 186);
  return ParseResult::Parsed;
}

}  // namespace FileInf

#include "FileInfo/Audio/DSSParser.h"

#include "Foundation/ByteOrder.h"

#include <cstdlib>
#include <ctime>
#include <string>

namespace FileInf {

namespace {

constexpr std::uint64_t timeOffset = 38;  // "YYMMDDhhmmss"
constexpr std::uint64_t versionOffset = 4;
constexpr std::uint8_t firstBlockMark = 0x0F;

// The six two-digit pieces as the C library reads numbers (a blank or a
// letter gives 0), carried over like any calendar's out-of-range parts.
std::uint64_t recordingTime(const std::uint8_t* digits) {
  int parts[6];
  for (int i = 0; i < 6; ++i) {
    const std::string piece(reinterpret_cast<const char*>(digits) + 2 * i, 2);
    parts[i] = std::atoi(piece.c_str());
  }
  std::tm tm{};
  tm.tm_year = 100 + parts[0];
  tm.tm_mon = parts[1] - 1;
  tm.tm_mday = parts[2];
  tm.tm_hour = parts[3];
  tm.tm_min = parts[4];
  tm.tm_sec = parts[5];
  const std::time_t t = timegm(&tm);
  return t > 0 ? static_cast<std::uint64_t>(t) : 0;
}

}  // namespace

DSSParser::~DSSParser() = default;

void DSSParser::reset() {
  FBitRate = 0;
  FDuration = 0;
  FTimeStamp = Utils::SystemTime(std::uint64_t{0});
}

ParseResult DSSParser::doParse() {
  const std::uint8_t* header = atp<std::uint8_t>(0, blockSize);
  FTimeStamp.setUnixTime(recordingTime(header + timeOffset));

  const std::uint16_t version = Utils::loadLE16(header + versionOffset);
  if (version != 1 && version != 2) return ParseResult::NotMine;
  const std::uint8_t* second = atp<std::uint8_t>(blockSize, blockSize);
  FDuration = static_cast<float>(Utils::loadLE32(second)) / 1000.0f;
  setFileType(version == 1 ? ftDSS : ftDS2);

  std::uint64_t start = 2 * blockSize;
  if (at<std::uint8_t>(start) != firstBlockMark) {
    start = 3 * blockSize;
    if (at<std::uint8_t>(start) != firstBlockMark) return ParseResult::NotMine;
  }
  const std::uint8_t* first = atp<std::uint8_t>(start, static_cast<std::uint32_t>(blockSize));
  const std::uint8_t tag[3] = {first[3], first[4], first[5]};

  // Only blocks wholly inside the data belong to the recording: the end of the
  // data ends the walk like a block of another recording.
  std::uint64_t position = start + blockSize;
  for (;;) {
    const std::uint8_t* block = data(position, static_cast<std::uint32_t>(blockSize));
    if (block == nullptr || block[3] != tag[0] || block[4] != tag[1] || block[5] != tag[2]) break;
    position += blockSize;
  }
  setFileSize(position);

  if (static_cast<double>(FDuration) > 0.1) {
    const float bitRate = static_cast<float>((position - start) * 8) / FDuration;
    FBitRate = bitRate < 4294967296.0f ? static_cast<std::uint32_t>(bitRate) : 0;
  }
  return ParseResult::Parsed;
}

}  // namespace FileInf

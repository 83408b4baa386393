#include "FileInfo/Video/MLVParser.h"

#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"
#include "Foundation/StringUtils.h"

#include <cstring>

namespace FileInf {

namespace {

constexpr std::uint32_t blockHeaderLength = 8;
constexpr std::uint32_t fileHeaderLength = 52;
constexpr std::uint32_t vidfHeaderLength = 32;
constexpr std::uint32_t idntHeaderLength = 84;
constexpr std::uint32_t mlvCameraNameOffset = 16;
constexpr std::uint32_t cameraNameLength = 32;

bool isUpper(std::uint8_t c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// A block's type and size as the walk accepts them. A size below the header's
// own 8 bytes would keep the walk in place (0) or move it into the header.
bool passesBlockTest(const std::uint8_t* header, std::uint64_t room) {
  if (!isUpper(header[0]) || !isUpper(header[1]) || !isUpper(header[2])) return false;
  if (!isUpper(header[3]) && !isDigit(header[3])) return false;
  const std::uint32_t size = Utils::loadLE32(header + 4);
  return size >= blockHeaderLength && size <= room;
}

}  // namespace

MLVParser::~MLVParser() = default;

const std::uint8_t* MLVParser::blockBytes(std::uint32_t length) {
  if (!rangeFits(FPosition, length, FDataLength)) return nullptr;
  return data(FPosition, length);
}

void MLVParser::reset() {
  FPosition = 0;
  FWidth = FHeight = 0;
  FFrameCount = 0;
  FVideoFPS = 0.0f;
  FModel.clear();
}

bool MLVParser::handleBlock(const std::uint8_t* type) {
  if (std::memcmp(type, "MLVI", 4) == 0) {
    const std::uint8_t* header = blockBytes(fileHeaderLength);
    if (header == nullptr) return false;
    const std::uint32_t numerator = Utils::loadLE32(header + 44);
    const std::uint32_t denominator = Utils::loadLE32(header + 48);
    if (denominator != 0) FVideoFPS = static_cast<float>(static_cast<double>(numerator) / denominator);
    FFrameCount = Utils::loadLE32(header + 36);
  } else if (std::memcmp(type, "VIDF", 4) == 0) {
    const std::uint8_t* header = blockBytes(vidfHeaderLength);
    if (header == nullptr) return false;
    const std::uint32_t frame = Utils::loadLE32(header + 16);
    if (frame + 1 > FFrameCount) FFrameCount = frame + 1;
  } else if (std::memcmp(type, "IDNT", 4) == 0) {
    const std::uint8_t* header = blockBytes(idntHeaderLength);
    if (header == nullptr) return false;
    // The name is NUL-padded to 32 bytes; trimSpace takes the padding off.
    FModel = Utils::trimSpace(
        std::string(reinterpret_cast<const char*>(header + mlvCameraNameOffset), cameraNameLength));
  }
  return true;
}

ParseResult MLVParser::doParse() {
  const std::uint64_t dataLength = FDataLength = endOffset() - beginOffset();
  FPosition = 0;
  if (dataLength < fileHeaderLength) return ParseResult::CutShort;
  const std::uint8_t* fileHeader = datathrow(0, fileHeaderLength);
  if (std::memcmp(fileHeader, "MLVI", 4) != 0 || !passesBlockTest(fileHeader, maximumHeaderSize))
    return ParseResult::NotMine;

  while (dataLength - FPosition >= blockHeaderLength) {
    const std::uint8_t* blockHeader = data(FPosition, blockHeaderLength);
    if (blockHeader == nullptr || !passesBlockTest(blockHeader, dataLength - FPosition)) break;
    std::uint8_t type[4];
    std::memcpy(type, blockHeader, sizeof type);
    const std::uint32_t size = Utils::loadLE32(blockHeader + 4);
    // A block too short for its own fixed header (a damaged or cut block)
    // ends the file in front of it, like any other damaged block.
    if (!handleBlock(type)) break;
    FPosition += size;
  }
  if (FPosition == 0) return ParseResult::NotMine;
  if (wantFileSize()) setFileSize(FPosition);
  if (wantFileType()) setFileType(ftMLV);
  return ParseResult::Parsed;
}

void MLVParser::log(Log::ObjectLogger& logger) const {
  Parser::log(logger);
  Log::logField(logger, "FPosition", FPosition);
  Log::logField(logger, "FFrameCount", FFrameCount);
  Log::logField(logger, "FModel", FModel);
}

}  // namespace FileInf

#include "FileInfo/Video/R3DParser.h"

#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace FileInf {

namespace {

constexpr std::uint32_t headerLength = 16;
constexpr char knownAtoms[][4] = {{'R', 'E', 'D', '2'}, {'R', 'D', 'I', 1}, {'R', 'D', 'I', 2},
                                  {'R', 'I', 'I', 1},   {'R', 'I', 'I', 2}, {'R', 'E', 'O', 'B'}};

bool isUpperAscii(char c) { return c >= 'A' && c <= 'Z'; }

std::string nameText(const R3DChunkHeader& header) { return std::string(header.name, sizeof header.name); }

}  // namespace

R3DChunkHeader R3DChunkHeader::from(const std::uint8_t* bytes) {
  R3DChunkHeader header;
  header.size = Utils::loadBE32(bytes);
  std::memcpy(header.name, bytes + 4, sizeof header.name);
  std::memcpy(header.signature, bytes + 10, sizeof header.signature);
  return header;
}

R3DParser::~R3DParser() = default;

bool R3DParser::readHeader(std::uint64_t offset, R3DChunkHeader& header) {
  if (!rangeFits(offset, headerLength, FDataLength)) return false;
  const std::uint8_t* bytes = data(offset, headerLength);
  if (bytes == nullptr) return false;
  header = R3DChunkHeader::from(bytes);
  return true;
}

bool R3DParser::isValidAtom(const R3DChunkHeader& header, std::uint64_t limit) {
  if (header.signature[0] != 'R' || header.signature[1] != '2') {
    LOG_DEBUG << std::noshowbase << std::hex << "Invalid atom at 0x" << FPosition << ": Sig '"
              << std::string(header.signature, sizeof header.signature) << "' invalid";
    return false;
  }
  // An atom may end exactly at the end of the data; one of size 0 would keep
  // the walk in place.
  if (header.size == 0 || header.size > limit) {
    LOG_DEBUG << std::noshowbase << std::hex << "Invalid atom '" << nameText(header) << "' at 0x" << FPosition << std::dec
              << ": Size " << header.size << " exceeds limit " << limit;
    return false;
  }
  for (const auto& known : knownAtoms)
    if (std::memcmp(header.name, known, sizeof known) == 0) return true;
  const char last = header.name[3];
  if (header.name[0] == 'R' && isUpperAscii(header.name[1]) && isUpperAscii(header.name[2]) &&
      (isUpperAscii(last) || (last >= '0' && last <= '9') || (last >= 1 && last <= 3))) {
    LOG_DEBUG << std::noshowbase << std::hex << "Unknown atom '" << nameText(header) << "' at 0x" << FPosition;
    return true;
  }
  LOG_DEBUG << std::noshowbase << std::hex << "Invalid atom '" << nameText(header) << "' at 0x" << FPosition;
  return false;
}

void R3DParser::processAtom(const R3DChunkHeader& header) {
  LOG_DEBUG << std::noshowbase << std::hex << "Processing '" << nameText(header) << "' Size 0x" << header.size << " at 0x"
            << FPosition;
  // In 64 bits: a size near 2^32 must not round to 0.
  const std::uint64_t size = header.size;
  FPosition += (size + atomAlignment - 1) / atomAlignment * atomAlignment;
}

ParseResult R3DParser::doParse() {
  FDataLength = endOffset() - beginOffset();
  FPosition = 0;
  R3DChunkHeader header;
  if (!readHeader(0, header)) return ParseResult::CutShort;
  if (std::memcmp(header.name, "RED2", 4) != 0) return ParseResult::NotMine;
  // The first atom is smaller than one alignment step.
  if (!isValidAtom(header, atomAlignment - 1)) return ParseResult::NotMine;

  while (readHeader(FPosition, header)) {
    if (!isValidAtom(header, FDataLength - FPosition)) break;
    // A file has one "RED2" atom, its first: another one is the next clip's
    // file, which must be found on its own.
    if (FPosition != 0 && std::memcmp(header.name, "RED2", 4) == 0) {
      LOG_DEBUG << std::noshowbase << std::hex << "Next file at 0x" << FPosition;
      break;
    }
    processAtom(header);
    if (FPosition >= FDataLength) break;
  }
  if (FPosition == 0) return ParseResult::NotMine;
  // The last atom's rounding may reach past the data: the file ends with it.
  if (wantFileSize()) setFileSize(std::min(FPosition, FDataLength));
  if (wantFileType()) setFileType(ftR3D);
  return ParseResult::Parsed;
}

}  // namespace FileInf

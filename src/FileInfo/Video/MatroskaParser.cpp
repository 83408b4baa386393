#include "FileInfo/Video/MatroskaParser.h"

#include "Foundation/Log.h"

#include <algorithm>
#include <cstring>

namespace FileInf {

namespace {

constexpr std::uint32_t idDocType = 0x4282;
constexpr std::uint32_t idVoid = 0xEC;
constexpr std::uint32_t idCRC32 = 0xBF;
constexpr std::uint32_t idSimpleBlock = 0xA3;
constexpr std::uint32_t idBlockGroup = 0xA0;
constexpr std::uint32_t idBlock = 0xA1;

// The Segment's children.
bool isTopLevel(std::uint32_t id) {
  switch (id) {
    case 0x114D9B74:  // SeekHead
    case 0x1549A966:  // Info
    case 0x1654AE6B:  // Tracks
    case MatroskaParser::idCluster:
    case 0x1C53BB6B:  // Cues
    case 0x1941A469:  // Attachments
    case 0x1043A770:  // Chapters
    case 0x1254C367:  // Tags
    case idVoid:
    case idCRC32: return true;
    default: return false;
  }
}

// A Cluster's children.
bool isClusterChild(std::uint32_t id) {
  switch (id) {
    case 0xE7:    // Timestamp
    case 0x5854:  // SilentTracks
    case 0xA7:    // Position
    case 0xAB:    // PrevSize
    case idSimpleBlock:
    case idBlockGroup:
    case 0xAF:  // EncryptedBlock
    case idVoid:
    case idCRC32: return true;
    default: return false;
  }
}

// Bytes of a variable-length integer that begins with `first`: 1 to 8, 0 for
// a first byte of zero.
std::uint64_t vintLength(std::uint8_t first) {
  for (std::uint64_t n = 1; n <= 8; ++n)
    if (first & (0x80u >> (n - 1))) return n;
  return 0;
}

}  // namespace

MatroskaParser::~MatroskaParser() = default;

void MatroskaParser::reset() {
  FDocType.clear();
  FUnknownSizeSegment = false;
  FVerifiedSize = 0;
  FSteps = 0;
}

bool MatroskaParser::takeStep() { return ++FSteps <= maxElementsWalked; }

MatroskaParser::EHeaderRead MatroskaParser::readHeader(std::uint64_t position, ElementHeader& header) {
  const std::uint64_t size = byteSize();
  if (position >= size) return EHeaderRead::DataEnds;
  const std::uint8_t* first = atpnothrow<std::uint8_t>(position, 1);
  if (first == nullptr) return EHeaderRead::DataEnds;
  // IDs keep their length marker and are at most 4 bytes long.
  const std::uint64_t idLength = vintLength(*first);
  if (idLength == 0 || idLength > 4) return EHeaderRead::Invalid;
  if (idLength + 1 > size - position) return EHeaderRead::DataEnds;
  const std::uint8_t* idBytes = atpnothrow<std::uint8_t>(position, static_cast<std::uint32_t>(idLength + 1));
  if (idBytes == nullptr) return EHeaderRead::DataEnds;
  std::uint32_t id = 0;
  bool allOnes = true;
  for (std::uint64_t i = 0; i < idLength; ++i) {
    id = id << 8 | idBytes[i];
    const std::uint8_t valueBits = i == 0 ? static_cast<std::uint8_t>((0xFFu >> idLength)) : 0xFF;
    if ((idBytes[i] & valueBits) != valueBits) allOnes = false;
  }
  if (allOnes) return EHeaderRead::Invalid;  // reserved

  const std::uint64_t sizeLength = vintLength(idBytes[idLength]);
  if (sizeLength == 0) return EHeaderRead::Invalid;
  const std::uint64_t headerLength = idLength + sizeLength;
  if (headerLength > size - position) return EHeaderRead::DataEnds;
  const std::uint8_t* sizeBytes =
      atpnothrow<std::uint8_t>(position + idLength, static_cast<std::uint32_t>(sizeLength));
  if (sizeBytes == nullptr) return EHeaderRead::DataEnds;
  const std::uint64_t marker = 0x80u >> (sizeLength - 1);
  std::uint64_t value = sizeBytes[0] & (marker - 1);
  for (std::uint64_t i = 1; i < sizeLength; ++i) value = value << 8 | sizeBytes[i];
  header.id = id;
  header.headerLength = headerLength;
  // All value bits set: the size is unknown (7 bits a byte, up to 56).
  header.unknownSize = value == (std::uint64_t{1} << (7 * sizeLength)) - 1;
  header.size = header.unknownSize ? 0 : value;
  return EHeaderRead::Read;
}

ParseResult MatroskaParser::readEBMLHeader(const ElementHeader& header) {
  if (header.unknownSize || header.size > maxHeaderSize) return ParseResult::NotMine;
  const std::uint64_t begin = header.headerLength;
  if (header.size > byteSize() - begin) return ParseResult::CutShort;
  const std::uint64_t end = begin + header.size;
  for (std::uint64_t p = begin; p < end;) {
    ElementHeader child;
    if (readHeader(p, child) != EHeaderRead::Read || child.unknownSize) return ParseResult::NotMine;
    if (child.headerLength > end - p || child.size > end - p - child.headerLength) return ParseResult::NotMine;
    const std::uint64_t body = p + child.headerLength;
    if (child.id == idDocType) {
      if (child.size > maxDocTypeLength) return ParseResult::NotMine;
      const char* text = reinterpret_cast<const char*>(atp<std::uint8_t>(body, static_cast<std::uint32_t>(child.size)));
      // Strings may be padded with zeros.
      FDocType.assign(text, strnlen(text, static_cast<std::size_t>(child.size)));
    }
    p = body + child.size;  // past the child's header at least
  }
  if (FDocType == "webm") {
    setFileType(ftWEBM);
  } else if (FDocType == "matroska") {
    setFileType(ftMKV);
  } else {
    return ParseResult::NotMine;
  }
  return ParseResult::Parsed;
}

bool MatroskaParser::isPlausibleBlock(std::uint64_t body, std::uint64_t size) {
  // Track number, a 16-bit relative timestamp and the flags.
  if (size < 4) return false;
  const std::uint8_t* track = atpnothrow<std::uint8_t>(body, 1);
  if (track == nullptr) return true;  // cut by the data's end: the caller sees that
  const std::uint64_t length = vintLength(*track);
  if (length == 0 || length + 3 > size) return false;
  const std::uint8_t* bytes = atpnothrow<std::uint8_t>(body, static_cast<std::uint32_t>(length));
  if (bytes == nullptr) return true;
  std::uint64_t number = bytes[0] & ((0x80u >> (length - 1)) - 1);
  for (std::uint64_t i = 1; i < length; ++i) number = number << 8 | bytes[i];
  return number != 0;
}

MatroskaParser::EWalkEnd MatroskaParser::walkOpenCluster(std::uint64_t begin, std::uint64_t end,
                                                         std::uint64_t& walked) {
  walked = begin;
  for (std::uint64_t p = begin; p < end;) {
    if (!takeStep()) return EWalkEnd::Foreign;
    ElementHeader child;
    const EHeaderRead read = readHeader(p, child);
    if (read == EHeaderRead::DataEnds) return EWalkEnd::DataEnds;
    if (read == EHeaderRead::Invalid) return EWalkEnd::Foreign;
    // The Cluster ends where the next top-level element begins.
    if (!isClusterChild(child.id)) return isTopLevel(child.id) ? EWalkEnd::Reached : EWalkEnd::Foreign;
    if (child.unknownSize) return EWalkEnd::Foreign;
    const std::uint64_t body = p + child.headerLength;
    // Past the data: cut short; past a known-size Segment's end: damaged.
    if (body > end || child.size > end - body) return end < byteSize() ? EWalkEnd::Foreign : EWalkEnd::DataEnds;
    if (child.id == idSimpleBlock && !isPlausibleBlock(body, child.size)) return EWalkEnd::Foreign;
    if (child.id == idBlockGroup) {
      // Its Block comes first.
      ElementHeader block;
      if (readHeader(body, block) == EHeaderRead::Read &&
          (block.id != idBlock || block.unknownSize || block.size > child.size ||
           !isPlausibleBlock(body + block.headerLength, block.size)))
        return EWalkEnd::Foreign;
    }
    p = body + child.size;
    walked = p;
  }
  return EWalkEnd::Reached;
}

MatroskaParser::EWalkEnd MatroskaParser::walkSegment(std::uint64_t begin, std::uint64_t end, bool unknownSize,
                                                     std::uint64_t& walked, std::uint64_t& solid) {
  walked = begin;
  solid = begin;
  const std::uint64_t dataEnd = byteSize();
  for (std::uint64_t p = begin; p < end;) {
    if (!takeStep()) return EWalkEnd::Foreign;
    ElementHeader element;
    const EHeaderRead read = readHeader(p, element);
    if (read == EHeaderRead::DataEnds) return EWalkEnd::DataEnds;
    if (read == EHeaderRead::Invalid || !isTopLevel(element.id)) return EWalkEnd::Foreign;
    const std::uint64_t body = p + element.headerLength;
    if (element.unknownSize) {
      // Only a Cluster of a stream is written before its size is known.
      if (element.id != idCluster) return EWalkEnd::Foreign;
      std::uint64_t clusterEnd = body;
      const EWalkEnd clusterWalk = walkOpenCluster(body, std::min(end, dataEnd), clusterEnd);
      if (clusterEnd == body && clusterWalk != EWalkEnd::DataEnds) return EWalkEnd::Foreign;  // an empty Cluster
      walked = clusterEnd;
      solid = clusterEnd;
      if (clusterWalk != EWalkEnd::Reached) return clusterWalk;
      p = clusterEnd;
      continue;
    }
    if (body > end || element.size > end - body) {
      // A known-size Segment whose child runs past its end is damaged; in a
      // stream the element runs past the data.
      return unknownSize ? EWalkEnd::DataEnds : EWalkEnd::Foreign;
    }
    p = body + element.size;
    walked = p;
    if (element.id != idVoid && element.id != idCRC32) solid = p;
  }
  return EWalkEnd::Reached;
}

ParseResult MatroskaParser::doParse() {
  const std::uint64_t dataEnd = byteSize();
  ElementHeader header;
  const EHeaderRead headerRead = readHeader(0, header);
  if (headerRead == EHeaderRead::DataEnds) return ParseResult::CutShort;
  if (headerRead == EHeaderRead::Invalid || header.id != idEBML) return ParseResult::NotMine;
  if (const ParseResult result = readEBMLHeader(header); result != ParseResult::Parsed) return result;

  const std::uint64_t segmentAt = header.headerLength + header.size;
  ElementHeader segment;
  const EHeaderRead segmentRead = readHeader(segmentAt, segment);
  if (segmentRead == EHeaderRead::DataEnds) return ParseResult::CutShort;
  if (segmentRead == EHeaderRead::Invalid || segment.id != idSegment) return ParseResult::NotMine;
  const std::uint64_t body = segmentAt + segment.headerLength;
  FUnknownSizeSegment = segment.unknownSize;

  std::uint64_t walked = body;
  std::uint64_t solid = body;
  if (segment.unknownSize) {
    const EWalkEnd end = walkSegment(body, dataEnd, true, walked, solid);
    // A stream cut by the data's end keeps what was written.
    const std::uint64_t fileEnd = end == EWalkEnd::DataEnds ? dataEnd : solid;
    FVerifiedSize = fileEnd;
    setFileSize(fileEnd);
    return solid > body ? ParseResult::Parsed : ParseResult::Partial;
  }

  // The Segment's end, as claimed; sizes up to 2^56 cannot overflow here.
  const std::uint64_t claimedEnd = body + segment.size;
  EWalkEnd end = walkSegment(body, claimedEnd, false, walked, solid);
  // The last element's header was there, its body is not all.
  if (end == EWalkEnd::Reached && claimedEnd > dataEnd) end = EWalkEnd::DataEnds;
  setFileSize(std::min(claimedEnd, dataEnd));
  if (end == EWalkEnd::Reached) {
    FVerifiedSize = claimedEnd;
    return ParseResult::Parsed;
  }
  if (end == EWalkEnd::DataEnds) {
    // Cut by the end of the data: everything up to it was walked or lies in
    // the element the data ends in.
    FVerifiedSize = fileSize();
    return ParseResult::Partial;
  }
  LOG_DEBUG << "Matroska segment at " << segmentAt << ": walk stopped at " << walked << " of " << claimedEnd;
  FVerifiedSize = walked;
  return ParseResult::Partial;
}

}  // namespace FileInf

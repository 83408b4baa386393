#include "FileInfo/Audio/ID3Parser.h"

#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"
#include "Foundation/StringUtils.h"
#include "Foundation/UnicodeConversion.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace FileInf {

namespace {

constexpr std::uint32_t v2HeaderSize = 10;
constexpr std::uint32_t v2FrameHeaderSize = 10;
constexpr std::uint32_t v22FrameHeaderSize = 6;
constexpr std::uint32_t v1Size = 128;
// Bytes copied per view read while the body is filled.
constexpr std::uint32_t bodyChunk = 64 * 1024;

constexpr const char* genres[126] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal", "New Age",
    "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial", "Alternative", "Ska",
    "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion",
    "Trance", "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise", "AlternRock",
    "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic",
    "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy",
    "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave",
    "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro",
    "Musical", "Rock & Roll", "Hard Rock", "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob",
    "Latin", "Revival", "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock",
    "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson",
    "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Brass", "Primus", "Porn Groove", "Satire", "Slow Jam",
    "Club", "Tango", "Samba", "Folklore", "Ballad", "Poweer Ballad", "Rhytmic Soul", "Freestyle", "Duet",
    "Punk Rock", "Drum Solo", "A Capela", "Euro-House", "Dance Hall"};

// The number at the start of a text, in base 10 ("08/12" is 8; a leading zero
// does not make it octal); 0 when the text does not start with one.
long leadingNumber(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

// A fixed-width version 1 field up to its first NUL byte.
std::string fieldText(const std::uint8_t* field, std::size_t width) {
  const void* nul = std::memchr(field, 0, width);
  const std::size_t length = nul ? static_cast<const std::uint8_t*>(nul) - field : width;
  return std::string(reinterpret_cast<const char*>(field), length);
}

bool isIdentifier(const char* id, const char* name, std::size_t length) { return std::memcmp(id, name, length) == 0; }

}  // namespace

ID3Parser::~ID3Parser() = default;

std::uint32_t ID3Parser::decodeValue(std::uint32_t value) {
  return (value & 0xFF) | ((value & 0xFF00) >> 1) | ((value & 0xFF0000) >> 2) | ((value & 0xFF000000) >> 3);
}

const char* ID3Parser::genreName(unsigned number) { return number < std::size(genres) ? genres[number] : nullptr; }

void ID3Parser::reset() {
  FDuration = 0.0f;
  FTimeStamp = Utils::SystemTime();
  FTitle.clear();
  FArtist.clear();
  FAlbum.clear();
  FGenre.clear();
  FCopyright.clear();
  FOriginalFileName.clear();
  FTrackNumber = 0;
}

ParseResult ID3Parser::doParse() {
  const char* id = atp<char>(0, 3);
  if (isIdentifier(id, "ID3", 3) || isIdentifier(id, "3DI", 3)) return parseID3v2();
  if (isIdentifier(id, "TAG", 3)) return parseID3v1();
  return ParseResult::NotMine;
}

ParseResult ID3Parser::parseID3v1() {
  const std::uint8_t* record = atp<std::uint8_t>(0, v1Size);
  if (wantMetaInfo()) {
    FTitle = fieldText(record + 3, 30);
    FArtist = fieldText(record + 33, 30);
    FAlbum = fieldText(record + 63, 30);
    if (const char* name = genreName(record[127])) FGenre = name;
  }
  setFileSize(v1Size);
  return ParseResult::Parsed;
}

ParseResult ID3Parser::parseID3v2() {
  try {
    const std::uint8_t* header = atp<std::uint8_t>(0, v2HeaderSize);
    const unsigned major = header[3];
    const unsigned revision = header[4];
    const unsigned flags = header[5];
    const std::uint32_t size = decodeValue(Utils::loadBE32(header + 6));
    if (wantMetaInfo()) {
      readBody(size, (flags & 0x80) != 0);
      const bool v22 = major == 2 && revision <= 2;
      std::uint64_t position = 0;
      if ((flags & 0x40) != 0) {
        if (FBody.size() < 4) throw Utils::DataAccessError(v2HeaderSize, 4);
        const std::uint32_t stored = Utils::loadBE32(FBody.data());
        // Version 2.3 stores a plain size that leaves out its own 4 bytes;
        // version 2.4 a synchsafe one that counts them.
        position = major == 3 ? 4 + std::uint64_t{stored} : decodeValue(stored);
      }
      if (v22)
        walkFramesV22(position);
      else
        walkFrames(position, major >= 4);
    }
    setFileSize(v2HeaderSize + std::uint64_t{size});
    return ParseResult::Parsed;
  } catch (const Utils::DataAccessError&) {
    return ParseResult::CutShort;
  }
}

void ID3Parser::readBody(std::uint32_t size, bool unsynchronised) {
  // Checked before anything is reserved: a hostile size over a short view
  // allocates nothing.
  if (!rangeFits(v2HeaderSize, size, byteSize())) throw Utils::DataAccessError(v2HeaderSize, size);
  FBody.clear();
  FBody.reserve(size);
  bool afterFF = false;
  for (std::uint32_t done = 0; done < size;) {
    const std::uint32_t length = std::min(bodyChunk, size - done);
    const std::uint8_t* bytes = datathrow(v2HeaderSize + std::uint64_t{done}, length);
    if (!unsynchronised) {
      FBody.insert(FBody.end(), bytes, bytes + length);
    } else {
      // Unsynchronisation put a zero byte behind every 0xFF that was followed
      // by 0xE0 or more or by a zero; only that zero is taken out again.
      for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint8_t b = bytes[i];
        if (afterFF && b == 0) {
          afterFF = false;
          continue;
        }
        FBody.push_back(b);
        afterFF = b == 0xFF;
      }
    }
    done += length;
  }
}

void ID3Parser::walkFrames(std::uint64_t position, bool synchsafeSizes) {
  std::uint64_t p = position;
  while (p < FBody.size() && FBody.size() - p > v2FrameHeaderSize) {
    const std::uint8_t* frame = FBody.data() + p;
    const char* id = reinterpret_cast<const char*>(frame);
    if (id[0] == 0 || isIdentifier(id, "3DI", 3)) break;
    const std::uint32_t stored = Utils::loadBE32(frame + 4);
    // Only version 2.4 stores frame sizes synchsafe.
    const std::uint64_t length = synchsafeSizes ? decodeValue(stored) : stored;
    if (length > FBody.size() - p - v2FrameHeaderSize) break;
    const char ident[4] = {id[0], id[1], id[2], id[3]};
    p += v2FrameHeaderSize;
    applyFrame(ident, p, length);
    p += length;
  }
}

void ID3Parser::walkFramesV22(std::uint64_t position) {
  std::uint64_t p = position;
  while (p < FBody.size() && FBody.size() - p > v22FrameHeaderSize) {
    const std::uint8_t* frame = FBody.data() + p;
    const char* id = reinterpret_cast<const char*>(frame);
    if (id[0] == 0 || isIdentifier(id, "3DI", 3)) break;
    const std::uint64_t length = (std::uint32_t{frame[3]} << 16) | (std::uint32_t{frame[4]} << 8) | frame[5];
    if (length > FBody.size() - p - v22FrameHeaderSize) break;
    const char ident[3] = {id[0], id[1], id[2]};
    p += v22FrameHeaderSize;
    applyFrameV22(ident, p, length);
    p += length;
  }
}

void ID3Parser::applyFrame(const char* id, std::uint64_t offset, std::uint64_t length) {
  if (id[0] != 'T') return;
  if (isIdentifier(id, "TIT2", 4)) {
    FTitle = extractID3String(offset, length);
  } else if (isIdentifier(id, "TALB", 4)) {
    FAlbum = extractID3String(offset, length);
  } else if (isIdentifier(id, "TRCK", 4)) {
    FTrackNumber = static_cast<int>(std::clamp<long>(leadingNumber(extractID3String(offset, length)), INT_MIN, INT_MAX));
  } else if (isIdentifier(id, "TPE1", 4)) {
    FArtist = extractID3String(offset, length);
  } else if (isIdentifier(id, "TLEN", 4)) {
    FDuration = static_cast<float>(static_cast<double>(leadingNumber(extractID3String(offset, length))) / 1000.0);
  } else if (isIdentifier(id, "TCON", 4)) {
    setGenre(extractID3String(offset, length));
  } else if (isIdentifier(id, "TCOP", 4)) {
    FCopyright = extractID3String(offset, length);
  } else if (isIdentifier(id, "TOFN", 4)) {
    FOriginalFileName = extractID3String(offset, length);
  } else if (isIdentifier(id, "TDOR", 4)) {
    FTimeStamp = parseID3Time(extractID3String(offset, length));
  } else if (isIdentifier(id, "TDRC", 4) || isIdentifier(id, "TDRL", 4)) {
    if (FTimeStamp.getUnixTimeUS() == 0) FTimeStamp = parseID3Time(extractID3String(offset, length));
  }
}

void ID3Parser::applyFrameV22(const char* id, std::uint64_t offset, std::uint64_t length) {
  if (id[0] != 'T') return;
  if (isIdentifier(id, "TT2", 3)) {
    FTitle = extractID3String(offset, length);
  } else if (isIdentifier(id, "TAL", 3)) {
    FAlbum = extractID3String(offset, length);
  } else if (isIdentifier(id, "TRK", 3)) {
    FTrackNumber = static_cast<int>(std::clamp<long>(leadingNumber(extractID3String(offset, length)), INT_MIN, INT_MAX));
  } else if (isIdentifier(id, "TP1", 3)) {
    FArtist = extractID3String(offset, length);
  } else if (isIdentifier(id, "TLE", 3)) {
    FDuration = static_cast<float>(static_cast<double>(leadingNumber(extractID3String(offset, length))) / 1000.0);
  } else if (isIdentifier(id, "TCO", 3)) {
    setGenre(extractID3String(offset, length));
  } else if (isIdentifier(id, "TCR", 3)) {
    FCopyright = extractID3String(offset, length);
  } else if (isIdentifier(id, "TOF", 3)) {
    FOriginalFileName = extractID3String(offset, length);
  } else if (isIdentifier(id, "TYE", 3) || isIdentifier(id, "TDA", 3) || isIdentifier(id, "TIM", 3)) {
    LOG_DEBUG << std::string(id, 3) << "='" << extractID3String(offset, length) << "'";
  }
}

std::string ID3Parser::extractID3String(std::uint64_t offset, std::uint64_t length) {
  // The walk hands over only frames that lie wholly in the body.
  const std::uint8_t* data = FBody.data() + offset;
  if (length == 0) return {};
  const unsigned encoding = data[0];
  switch (encoding) {
    case 0:  // ISO-8859-1, kept as its bytes
    case 3: {  // UTF-8
      const std::uint8_t* text = data + 1;
      return fieldText(text, length - 1);
    }
    case 1:  // UTF-16 behind a byte-order mark
    case 2: {  // UTF-16 big-endian
      std::uint64_t k = 1;
      bool bigEndian = true;
      if (encoding == 1) {
        if (length < 3) return {};
        bigEndian = data[1] == 0xFE && data[2] == 0xFF;
        k = 3;
      }
      std::u16string units;
      for (; k + 2 <= length; k += 2) {
        const std::uint16_t unit = bigEndian ? Utils::loadBE16(data + k) : Utils::loadLE16(data + k);
        if (unit == 0) break;
        units.push_back(static_cast<char16_t>(unit));
      }
      // Surrogate pairs become one character.
      return Utils::utf16ToUtf8(units);
    }
    default:
      LOG_ERROR << "Unsupported ID3 string encoding " << encoding;
      return {};
  }
}

void ID3Parser::setGenre(const std::string& text) {
  const long number = leadingNumber(text);
  if (number < 1 || number > 255) {
    FGenre = text;
  } else if (const char* name = genreName(static_cast<unsigned>(number))) {
    FGenre = name;
  }
}

Utils::SystemTime ID3Parser::parseID3Time(const std::string& text) {
  std::vector<std::string> pieces;
  Utils::split(text, "-T", "", pieces);
  if (pieces.empty() || pieces[0].size() != 4) return Utils::SystemTime();

  const auto number = [](const std::string& piece, long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtol(piece.c_str(), &end, 10);
    return errno == 0 && end == piece.c_str() + piece.size();
  };
  long year = 0;
  if (!number(pieces[0], year)) return Utils::SystemTime();

  Utils::SystemTime::DateTimeParts parts;
  parts.year = static_cast<std::int32_t>(year);
  parts.day = 1;
  struct Range {
    long low, high;
    std::int32_t* part;
    long offset;
  };
  const Range ranges[5] = {{1, 12, &parts.month, -1},
                           {1, 31, &parts.day, 0},
                           {0, 23, &parts.hour, 0},
                           {0, 59, &parts.minute, 0},
                           {0, 59, &parts.second, 0}};
  for (std::size_t i = 1; i < pieces.size() && i <= 5; ++i) {
    if (pieces[i].size() != 2) continue;
    long value = 0;
    const Range& r = ranges[i - 1];
    if (!number(pieces[i], value) || value < r.low || value > r.high) return Utils::SystemTime();
    *r.part = static_cast<std::int32_t>(value + r.offset);
  }
  Utils::SystemTime time;
  if (!time.setFromLocalParts(parts)) return Utils::SystemTime();
  return time;
}

}  // namespace FileInf

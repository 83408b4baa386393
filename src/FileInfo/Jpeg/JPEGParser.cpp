#include "FileInfo/Jpeg/JPEGParser.h"

#include "FileInfo/Jpeg/JPEGSOFHeader.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace FileInf {

namespace {

// The unit files begin at on the disks the scan reads.
constexpr std::uint64_t kSector = 512;

enum class MarkerKind { NotMarker, Frame, Skip, Unexpected, EndOfImage, StartOfScan, App0, App1, App2 };

// Lower-case hexadecimal without prefix.
std::string hexText(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
  return text;
}

MarkerKind kindOf(std::uint8_t code) {
  if (!JPEGParser::isValidMarker(code)) return MarkerKind::NotMarker;
  switch (code) {
    case 0xCC:  // DAC
    case 0xD8:  // SOI (one right after an EOI is taken by the EOI rule)
    case 0xDC:  // DNL
    case 0xDE:  // DHP
    case 0xDF:  // EXP
      return MarkerKind::Unexpected;
    case 0xC4:  // DHT
    case 0xDB:  // DQT
    case 0xDD:  // DRI
      return MarkerKind::Skip;
    case 0xD9:
      return MarkerKind::EndOfImage;
    case 0xDA:
      return MarkerKind::StartOfScan;
    case 0xE0:
      return MarkerKind::App0;
    case 0xE1:
      return MarkerKind::App1;
    case 0xE2:
      return MarkerKind::App2;
    default:
      break;
  }
  if (code >= 0xC0 && code <= 0xCF) return MarkerKind::Frame;
  // RSTn between segments, APP3-APP15, JPGn, SOF48, LSE and COM are stepped
  // over as segments with a length field.
  return MarkerKind::Skip;
}

}  // namespace

JPEGParser::JPEGParser(Utils::DataView& view, std::uint64_t begin, std::uint64_t end) : Parser(view, begin, end) {}

JPEGParser::~JPEGParser() = default;

void JPEGParser::setParseFlag(EJPEGParseFlag flag, bool on) {
  if (on)
    FParseOptions |= 1u << flag;
  else
    FParseOptions &= ~(1u << flag);
}

bool JPEGParser::getParseFlag(EJPEGParseFlag flag) const { return (FParseOptions & (1u << flag)) != 0; }

bool JPEGParser::isValidMarker(std::uint8_t code) { return code >= 0xC0 && code != 0xC8 && code != 0xFF; }

std::string JPEGParser::markerName(std::uint8_t code) {
  char name[16];
  if (!isValidMarker(code)) {
    std::snprintf(name, sizeof name, "???");
  } else if (code >= 0xD0 && code <= 0xD7) {
    std::snprintf(name, sizeof name, "RST%i", code - 0xD0);
  } else if (code >= 0xE0 && code <= 0xEF) {
    std::snprintf(name, sizeof name, "APP%i", code - 0xE0);
  } else {
    static const char* const fixed[] = {"DHT", "DAC", "SOI", "EOI", "SOS", "DQT", "DNL", "DRI", "DHP", "EXP"};
    static constexpr std::uint8_t fixedCodes[] = {0xC4, 0xCC, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF};
    const char* known = nullptr;
    for (std::size_t i = 0; i < sizeof fixedCodes; ++i)
      if (fixedCodes[i] == code) known = fixed[i];
    if (known)
      std::snprintf(name, sizeof name, "%s", known);
    else if (code <= 0xCF)
      std::snprintf(name, sizeof name, "SOF%i", code - 0xC0);
    else if (code == 0xF7)
      std::snprintf(name, sizeof name, "SOF48");
    else if (code == 0xF8)
      std::snprintf(name, sizeof name, "LSE");
    else if (code == 0xFE)
      std::snprintf(name, sizeof name, "COM");
    else
      std::snprintf(name, sizeof name, "JPG%i", code - 0xF0);
  }
  char suffix[8];
  std::snprintf(suffix, sizeof suffix, " (%02X)", code);
  return std::string(name) + suffix;
}

void JPEGParser::reset() {
  FPosition = 0;
  FWidth = 0;
  FHeight = 0;
  FBpp = 0;
  FExifOffset = 0;
  FJfifOffset = 0;
  FMpOffset = 0;
  FEmbedded = false;
}

bool JPEGParser::readMarker(std::uint8_t& code) {
  for (;;) {
    // The parent would serve bytes past the range too; a walk over segment
    // headers alone must still stop where the caller's range ends.
    if (FPosition >= byteSize()) return false;
    const std::uint8_t* bytes = data(FPosition, 2);
    if (!bytes || bytes[0] != 0xFF) return false;
    if (bytes[1] == 0xFF) {  // a fill byte before the marker
      ++FPosition;
      continue;
    }
    if (!isValidMarker(bytes[1])) return false;
    code = bytes[1];
    return true;
  }
}

void JPEGParser::skipSegment() {
  // The length is not checked: 0 or 1 leaves the position inside the segment,
  // where the next marker read fails; every step still advances.
  FPosition += Utils::loadBE16(atp<std::uint8_t>(FPosition + 2, 2)) + 2u;
}

bool JPEGParser::identifierIs(const char* text, std::uint32_t length) {
  return std::memcmp(atp<std::uint8_t>(FPosition + 4, length), text, length) == 0;
}

bool JPEGParser::imageFollows() {
  // Fill bytes that reach a sector start are more likely the never-written
  // FF of erased flash than padding: an SOI behind them is the next file's,
  // and walking on would take that file in (and every FF up to it).
  const std::uint64_t sectorStart = Utils::roundUp(FPosition, kSector);
  for (;;) {
    if (FPosition >= byteSize()) return false;
    const std::uint8_t* bytes = data(FPosition, 2);
    if (!bytes || bytes[0] != 0xFF) return false;
    if (bytes[1] != 0xFF) return bytes[1] == 0xD8;
    if (++FPosition >= sectorStart) return false;
  }
}

bool JPEGParser::skipScanData() {
  static constexpr std::uint8_t ff = 0xFF;
  const std::uint64_t end = byteSize();
  // A camera photo's scan data hold an FF every few hundred bytes: one find()
  // for each cost the recognizer more than the bytes between them. The data
  // are looked through a window at a time instead, each inside one segment
  // of the view (a window across two would be copied together), and find()
  // takes over where a window cannot be read.
  static constexpr std::uint64_t kWindow = 64 * 1024;
  const std::uint32_t segment = segmentLength();
  bool windows = true;
  while (windows && FPosition < end) {
    std::uint64_t stop = std::min(end, FPosition + kWindow);
    if (segment != 0) {
      const std::int64_t next = segmentBegin(Utils::satAdd(FPosition, segment));
      if (next > 0 && static_cast<std::uint64_t>(next) > FPosition)
        stop = std::min(stop, static_cast<std::uint64_t>(next));
    }
    const auto length = static_cast<std::uint32_t>(stop - FPosition);
    const std::uint8_t* const window = atpnothrow<std::uint8_t>(FPosition, length);
    if (window == nullptr) break;
    const std::uint8_t* const windowEnd = window + length;
    const std::uint8_t* at = window;
    std::uint64_t resume = stop;  // where the next window begins
    for (;;) {
      at = static_cast<const std::uint8_t*>(std::memchr(at, ff, static_cast<std::size_t>(windowEnd - at)));
      if (at == nullptr) break;
      const std::uint64_t marker = FPosition + static_cast<std::uint64_t>(at - window);
      std::uint8_t next = 0;
      if (at + 1 < windowEnd) {
        next = at[1];
      } else {
        // The byte after lies in the next segment, or past the data: find()
        // below reads it as before, and tells a cut.
        const std::uint8_t* after = marker + 1 < end ? atpnothrow<std::uint8_t>(marker + 1, 1) : nullptr;
        if (after == nullptr) {
          resume = marker;
          windows = false;
          break;
        }
        next = *after;
      }
      std::uint64_t step = 0;
      if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
        step = 2;  // stuffed byte or restart marker: still scan data
      } else if (next == 0xFF) {
        step = 1;  // fill byte
      } else {
        FPosition = marker;
        return true;
      }
      if (at + step >= windowEnd) {
        resume = marker + step;
        break;
      }
      at += step;
    }
    FPosition = resume;
  }
  for (;;) {
    const std::int64_t found = find(&ff, 1, FPosition, end);
    if (found < 0) return false;
    const auto at = static_cast<std::uint64_t>(found);
    const std::uint8_t next = *atp<std::uint8_t>(at + 1, 1);
    if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
      FPosition = at + 2;  // stuffed byte or restart marker: still scan data
    } else if (next == 0xFF) {
      FPosition = at + 1;  // fill byte
    } else {
      FPosition = at;
      return true;
    }
  }
}

ParseResult JPEGParser::doParse() {
  try {
    FPosition = 0;
    std::uint8_t code = 0;
    if (getParseFlag(jpfRequireSOI)) {
      if (!readMarker(code)) return ParseResult::NotMine;
      FPosition += 2;
      if (code != 0xD8) return ParseResult::NotMine;
    }
    setFileType(ftGenericJPEG);

    for (;;) {
      if (!readMarker(code)) return ParseResult::Partial;
      switch (kindOf(code)) {
        case MarkerKind::NotMarker:
          return ParseResult::Partial;
        case MarkerKind::Skip:
          skipSegment();
          break;
        case MarkerKind::Frame: {
          JPEGSOFHeader header;
          std::memcpy(header.bytes, atp<std::uint8_t>(FPosition + 2, 8), 8);
          if (!FEmbedded) {
            FWidth = header.samplesPerLine();
            FHeight = header.lines();
            FBpp = std::uint32_t{header.precision()} * header.components();
          }
          skipSegment();
          break;
        }
        case MarkerKind::App0:
          if (!FEmbedded && identifierIs("JFIF", 4)) {
            FJfifOffset = FPosition;
            if (fileType() == ftGenericJPEG) setFileType(ftJFIFJPEG);
          }
          skipSegment();
          break;
        case MarkerKind::App1:
          if (!FEmbedded && identifierIs("Exif", 4)) {
            FExifOffset = FPosition;
            setFileType(ftExifJPEG);
          }
          skipSegment();
          break;
        case MarkerKind::App2:
          if (!FEmbedded && identifierIs("MPF", 4)) {  // with its terminating zero byte
            FMpOffset = FPosition;
            setFileType(ftMPO);
          }
          skipSegment();
          break;
        case MarkerKind::StartOfScan:
          skipSegment();
          if (!skipScanData()) return ParseResult::Partial;
          break;
        case MarkerKind::EndOfImage:
          FPosition += 2;
          setFileSize(FPosition);
          // Another image may follow right after (fill bytes allowed).
          if (imageFollows()) {
            FPosition += 2;
            FEmbedded = true;
            break;
          }
          return ParseResult::Parsed;
        case MarkerKind::Unexpected:
          LOG_DEBUG << "Unexpected/Unhandled marker " << markerName(code) << " at 0x" << hexText(FPosition);
          return ParseResult::NotMine;
      }
    }
  } catch (const Utils::DataAccessError&) {
    return ParseResult::CutShort;  // a segment header cut off by the range's end
  }
}

}  // namespace FileInf

#include "ContentRecognizers/ContentRecognizerScratch1.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <cstring>

namespace ContentRecognition {

namespace {

// "ScratchV02" and the big-endian length of the section behind it.
struct Scratch1FileHeader {
  std::uint8_t bytes[14];

  std::uint32_t sectionLength() const { return Utils::loadBE32(bytes + 10); }
};

// "ObjS" 01 "Stch" 01 and the big-endian number of top-level fields.
struct Scratch1ObjectTableHeader {
  std::uint8_t bytes[14];

  bool hasMagic() const { return std::memcmp(bytes, "ObjS\x01Stch\x01", 10) == 0; }
  std::uint32_t fieldCount() const { return Utils::loadBE32(bytes + 10); }
};

constexpr std::uint64_t kScratchHeaderSize = 14;
// Real projects nest a few levels; a field costs a single byte per level
// (codes 32 to 35), so the recursion needs a bound of its own.
constexpr unsigned kMaxDepth = 64;

}  // namespace

ContentRecognizerScratch1::ContentRecognizerScratch1(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrScratch1]) {}

ContentRecognizer* ContentRecognizerScratch1::create(Utils::DataView* view) { return new ContentRecognizerScratch1(view); }

ErrorCodes::EResult ContentRecognizerScratch1::doAnalyze() {
  const Scratch1FileHeader file = at<Scratch1FileHeader>(0);
  const std::uint64_t tableOffset = kScratchHeaderSize + file.sectionLength();
  if (tableOffset > definition()->MaxAllowedSize) return ErrorCodes::resOK;
  const Scratch1ObjectTableHeader table = at<Scratch1ObjectTableHeader>(tableOffset);
  if (!table.hasMagic()) return ErrorCodes::resOK;

  std::uint64_t position = tableOffset + kScratchHeaderSize;
  for (std::uint32_t i = 0; i < table.fieldCount(); ++i)
    if (!skipField(position, 1)) return ErrorCodes::resOK;
  addRecognizedFile(definition()->FileTypes[0], Utils::roundUp(position, 512), "");
  return ErrorCodes::resOK;
}

bool ContentRecognizerScratch1::skipField(std::uint64_t& position, unsigned depth) {
  // Positions are 64-bit and only grow. Past the largest size the project
  // would be refused (the size rounds up to 512, a divisor of that size), so
  // the walk gives up there: this also ends every walk that a length near
  // 2^32 would carry around a 32-bit position.
  if (depth > kMaxDepth || position > definition()->MaxAllowedSize) return false;
  const std::uint8_t code = at<std::uint8_t>(position);
  // The log line shows hexadecimal numbers with their "0x".
  LOG_DEBUG << "Processing " << static_cast<unsigned>(code) << " at " << std::hex << position << " "
            << view()->absoluteOffset(position);

  auto count32 = [this, &position] { return std::uint64_t{Utils::msbtoh(at<std::uint32_t>(position + 1))}; };
  std::uint64_t nested = 0;
  switch (code) {
    case 1: case 2: case 3:
      position += 1;
      break;
    case 4: case 6: case 7: case 30:
      position += 5;
      break;
    case 5:
      position += 3;
      break;
    case 8:
      position += 9;
      break;
    case 31:
      position += 6;
      break;
    case 99:
      position += 4;
      break;
    case 9: case 10: case 11: case 14:
      position += 5 + count32();
      break;
    case 12:
      position += 5 + 2 * count32();
      break;
    case 13:
      position += 5 + 4 * count32();
      break;
    case 20: case 21: case 22: case 23:
      nested = count32();
      position += 5;
      break;
    case 24: case 25:
      nested = 2 * count32();
      position += 5;
      break;
    case 32: case 33: case 34: case 35: {
      static constexpr std::uint8_t kFields[] = {2, 4, 5, 6};
      nested = kFields[code - 32];
      position += 1;
      break;
    }
    default:
      if (code < 100) return false;  // 0, 15 to 19, 26 to 29, 36 to 98
      // A user-class object: a byte not examined, then the field count.
      nested = at<std::uint8_t>(position + 2);
      position += 3;
      break;
  }
  for (std::uint64_t i = 0; i < nested; ++i)
    if (!skipField(position, depth + 1)) return false;
  return position <= definition()->MaxAllowedSize;
}

}  // namespace ContentRecognition

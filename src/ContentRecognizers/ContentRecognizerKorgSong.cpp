#include "ContentRecognizers/ContentRecognizerKorgSong.h"

#include "BlockIO/DataAccessError.h"
#include "ContentAnalysis/ContentTypeTable.h"
#include "Foundation/ByteOrder.h"

namespace ContentRecognition {

namespace {

// The first 8 bytes: "KORG", a kind byte ('P' or 'c') and a 1.
struct KorgFileSignature {
  std::uint8_t bytes[8];

  bool accepted() const { return (bytes[4] == 0x50 || bytes[4] == 0x63) && bytes[5] == 1; }
};

constexpr std::uint32_t kEntries = 200;
constexpr std::uint8_t kEmptySlot = 0xFF;

// The song header, as stored (32-bit fields big-endian). The letters are the
// fields' names in the format's description.
struct KorgSongHeader {
  std::uint8_t bytes[1064];

  std::uint32_t word(std::size_t at) const { return Utils::loadBE32(bytes + at); }
  std::uint64_t recordArea() const { return word(20); }   // A
  std::uint64_t lowerBound() const { return word(32); }   // B
  std::uint64_t upperBound() const { return word(36); }   // C, exclusive
  std::uint32_t entry(std::size_t i) const { return word(40 + 4 * i); }  // T
  std::uint8_t occupiedSlots() const { return bytes[843]; }  // N
  std::uint8_t slot(std::size_t i) const { return bytes[844 + i]; }  // S
  std::uint64_t secondBlock() const { return word(1044); }        // D
  std::uint64_t secondBlockLength() const { return word(1048); }  // E
  std::uint64_t blocksEnd() const { return word(1052); }          // F
  std::uint64_t firstBlock() const { return word(1056); }         // G
  std::uint64_t firstBlockLength() const { return word(1060); }   // H
};

// A trailing record: 484 bytes, of which the first 96 little-endian words
// are examined.
constexpr std::uint64_t kRecordSize = 484;
constexpr std::uint32_t kRecordWords = 96;

bool validRecord(const std::uint8_t* record) {
  if (Utils::loadLE32(record) != 0) return false;
  bool zero = false;
  bool inRange = false;
  for (std::uint32_t i = 1; i < kRecordWords; ++i) {
    const std::uint32_t w = Utils::loadLE32(record + 4 * i);
    if (w > kEntries) return false;
    zero = zero || w == 0;
    inRange = inRange || w != 0;
  }
  return zero && inRange;
}

}  // namespace

ContentRecognizerKorgSong::ContentRecognizerKorgSong(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrKorgSong]) {}

ContentRecognizer* ContentRecognizerKorgSong::create(Utils::DataView* view) { return new ContentRecognizerKorgSong(view); }

bool ContentRecognizerKorgSong::doRecognize() { return at<KorgFileSignature>(0).accepted(); }

ErrorCodes::EResult ContentRecognizerKorgSong::doAnalyze() {
  const KorgSongHeader h = at<KorgSongHeader>(0);
  if (h.upperBound() <= h.lowerBound()) return ErrorCodes::resOK;
  if (h.occupiedSlots() < 1 || h.occupiedSlots() > kEntries) return ErrorCodes::resOK;
  std::uint32_t occupied = 0;
  for (std::uint32_t i = 0; i < kEntries; ++i) {
    const std::uint8_t s = h.slot(i);
    if (s == kEmptySlot) continue;
    ++occupied;
    if (s >= kEntries) return ErrorCodes::resOK;
    if (h.entry(s) < h.lowerBound() || h.entry(s) >= h.upperBound()) return ErrorCodes::resOK;
  }
  if (occupied != h.occupiedSlots()) return ErrorCodes::resOK;
  // The sums in 64 bits: no wrap-around may pass a test or give a small size.
  if (h.secondBlock() != 0) {
    if (h.firstBlock() + h.firstBlockLength() != h.secondBlock()) return ErrorCodes::resOK;
    if (h.secondBlock() + h.secondBlockLength() != h.blocksEnd()) return ErrorCodes::resOK;
  } else if (h.firstBlock() + h.firstBlockLength() != h.blocksEnd()) {
    return ErrorCodes::resOK;
  }
  const std::uint64_t size = h.blocksEnd() + h.upperBound() - h.lowerBound();
  if (h.recordArea() != size) {
    addRecognizedFile(definition()->FileTypes[0], size, "");
    return ErrorCodes::resOK;
  }

  // The records behind the blocks. A record the view cannot give ends the
  // song there; past the largest size it could only be refused.
  const std::uint64_t limit = definition()->MaxAllowedSize;
  std::uint64_t p = size;
  for (;;) {
    if (p > limit) return ErrorCodes::resOK;
    try {
      if (!validRecord(at<std::uint8_t>(p, 4 * kRecordWords))) break;
    } catch (const Utils::DataAccessError&) {
      break;
    }
    p += kRecordSize;
  }
  addRecognizedFile(definition()->FileTypes[0], p, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition

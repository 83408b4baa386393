#include "ContentRecognizers/ContentRecognizerMinoltaMRW.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "Foundation/ByteOrder.h"

#include <algorithm>

namespace ContentRecognition {

namespace {

// Fields at fixed offsets from the candidate; big-endian. The geometry is
// read from where the first header block (PRD) keeps it, without checking
// that block's tag.
constexpr std::uint64_t kMrwHeaderLengthOffset = 4;  // u32: header blocks behind the first 8 bytes
constexpr std::uint64_t kRowsOffset = 24;         // u16
constexpr std::uint64_t kSamplesOffset = 26;      // u16 per row
constexpr std::uint64_t kBitsOffset = 32;         // u8 per stored sample
constexpr std::uint64_t kBlockHeaderSize = 8;
// The header holds PRD, TTW, WBG, RIF and PAD: a handful.
constexpr int kMaxHeaderBlocks = 64;

// How far the header blocks (a zero byte and three capital letters, then a
// big-endian length) cover [8, rawBegin) without a break.
std::uint64_t walkedHeaderBlocks(Utils::DataView& view, std::uint64_t rawBegin) {
  std::uint64_t position = kBlockHeaderSize;
  for (int step = 0; step < kMaxHeaderBlocks && position < rawBegin; ++step) {
    if (rawBegin - position < kBlockHeaderSize) return position;
    const std::uint8_t* block = view.data(position, kBlockHeaderSize);
    if (block == nullptr || block[0] != 0) return position;
    for (int i = 1; i < 4; ++i)
      if (block[i] < 'A' || block[i] > 'Z') return position;
    const std::uint64_t length = Utils::loadBE32(block + 4);
    if (length > rawBegin - position - kBlockHeaderSize) return position;
    position += kBlockHeaderSize + length;
  }
  return position;
}

}  // namespace

ContentRecognizerMinoltaMRW::ContentRecognizerMinoltaMRW(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrMinoltaMRW]) {}

ContentRecognizer* ContentRecognizerMinoltaMRW::create(Utils::DataView* view) {
  return new ContentRecognizerMinoltaMRW(view);
}

ErrorCodes::EResult ContentRecognizerMinoltaMRW::doAnalyze() {
  const std::uint64_t headerLength = Utils::msbtoh(at<std::uint32_t>(kMrwHeaderLengthOffset));
  const std::uint64_t rows = Utils::msbtoh(at<std::uint16_t>(kRowsOffset));
  const std::uint64_t samples = Utils::msbtoh(at<std::uint16_t>(kSamplesOffset));
  const std::uint64_t bits = at<std::uint8_t>(kBitsOffset);
  // At most 2^32 + 2^32 x 2^8 / 8: no overflow in 64 bits.
  const std::uint64_t rawBegin = headerLength + kBlockHeaderSize;
  const std::uint64_t size = rawBegin + ((rows * samples * bits + 7) >> 3);
  // The scan holds the size against the type's limits. The raw data is
  // sized from the geometry alone: the file is verified only as far as its
  // header blocks reach, and ends at the next file found behind them.
  const std::uint64_t verified = walkedHeaderBlocks(*view(), std::min(rawBegin, size));
  addClaimedFile(definition()->FileTypes[0], size, verified >= size ? verifiedAll : verified, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition

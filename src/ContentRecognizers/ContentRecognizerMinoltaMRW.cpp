#include "ContentRecognizers/ContentRecognizerMinoltaMRW.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "Foundation/ByteOrder.h"

namespace ContentRecognition {

namespace {

// Fields at fixed offsets from the candidate; big-endian. The geometry is
// read from where the first header block (PRD) keeps it, without checking
// that block's tag.
constexpr std::uint64_t kHeaderLengthOffset = 4;  // u32: header blocks behind the first 8 bytes
constexpr std::uint64_t kRowsOffset = 24;         // u16
constexpr std::uint64_t kSamplesOffset = 26;      // u16 per row
constexpr std::uint64_t kBitsOffset = 32;         // u8 per stored sample
constexpr std::uint64_t kBlockHeaderSize = 8;

}  // namespace

ContentRecognizerMinoltaMRW::ContentRecognizerMinoltaMRW(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrMinoltaMRW]) {}

ContentRecognizer* ContentRecognizerMinoltaMRW::create(Utils::DataView* view) {
  return new ContentRecognizerMinoltaMRW(view);
}

ErrorCodes::EResult ContentRecognizerMinoltaMRW::doAnalyze() {
  const std::uint64_t headerLength = Utils::msbtoh(at<std::uint32_t>(kHeaderLengthOffset));
  const std::uint64_t rows = Utils::msbtoh(at<std::uint16_t>(kRowsOffset));
  const std::uint64_t samples = Utils::msbtoh(at<std::uint16_t>(kSamplesOffset));
  const std::uint64_t bits = at<std::uint8_t>(kBitsOffset);
  // At most 2^32 + 2^32 x 2^8 / 8: no overflow in 64 bits.
  const std::uint64_t size = headerLength + ((rows * samples * bits + 7) >> 3) + kBlockHeaderSize;
  // The scan holds the size against the type's limits.
  addRecognizedFile(definition()->FileTypes[0], size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition

#include "Defragmenter/QuickTime/Impl/AudioFrameParserMp4a.h"

#include "BlockIO/DataView.h"
#include "Defragmenter/QuickTime/Impl/BitStream.h"

namespace ContentRecognition::QuickTime {

namespace {
constexpr std::uint32_t kSingleChannelElement = 0;
constexpr std::uint32_t kChannelPairElement = 1;
constexpr std::uint32_t kFillElement = 6;

// `count` bits from bit `position` of `bytes`, first bit most significant.
std::uint32_t bitsAt(const std::uint8_t* bytes, std::uint64_t position, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i, ++position)
    value = value << 1 | ((bytes[position / 8] >> (7 - position % 8)) & 1u);
  return value;
}
}  // namespace

bool AudioFrameParserMp4a::examineFrame(const FrameInfo& frame, std::uint32_t* confirmedBytes) const {
  if (frame.Size < 4) return false;
  const std::uint8_t* head = FView.data(frame.OffsetInSource, 16);
  if (head == nullptr) return false;
  Utils::BitStream bits(head, 16);
  std::uint32_t element = bits.read(3);
  std::uint32_t instanceTag = bits.read(4);
  if (element == kFillElement) {
    // ffmpeg's encoder opens every stream with a fill element that names
    // it (the count in the tag's 4 bits, 15 escaping to 8 more); the
    // channel element follows it inside the sample.
    std::uint64_t count = instanceTag;
    std::uint64_t position = 7;
    if (count == 15) {
      count += std::uint64_t{bits.read(8)} - 1;
      position += 8;
    }
    position += 8 * count;
    const std::uint64_t needed = (position + 7 + 7) / 8;
    if (needed > frame.Size) return false;
    const std::uint8_t* block = FView.data(frame.OffsetInSource, static_cast<std::uint32_t>(needed));
    if (block == nullptr) return false;
    element = bitsAt(block, position, 3);
    instanceTag = bitsAt(block, position + 3, 4);
  }
  if (element == kChannelPairElement) {
    if (FDescription.ChannelCount == 1) return false;
  } else if (element != kSingleChannelElement) {
    return false;
  }
  if (instanceTag != 0) return false;
  if (confirmedBytes != nullptr) *confirmedBytes = 1;
  return true;
}

}  // namespace ContentRecognition::QuickTime

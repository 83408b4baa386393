#include "Defragmenter/QuickTime/Impl/AudioFrameParserMp4a.h"

#include "BlockIO/DataView.h"
#include "Defragmenter/QuickTime/Impl/BitStream.h"

namespace ContentRecognition::QuickTime {

namespace {
constexpr std::uint32_t kSingleChannelElement = 0;
constexpr std::uint32_t kChannelPairElement = 1;
}  // namespace

bool AudioFrameParserMp4a::examineFrame(const FrameInfo& frame, std::uint32_t* confirmedBytes) const {
  if (frame.Size < 4) return false;
  const std::uint8_t* head = FView.data(frame.OffsetInSource, 16);
  if (head == nullptr) return false;
  Utils::BitStream bits(head, 16);
  const std::uint32_t element = bits.read(3);
  const std::uint32_t instanceTag = bits.read(4);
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

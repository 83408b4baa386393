#include "Defragmenter/QuickTime/Impl/VideoFrameParserJpeg.h"

#include "BlockIO/DataView.h"

namespace ContentRecognition::QuickTime {

bool VideoFrameParserJpeg::examineFrame(const FrameInfo& frame, std::uint32_t* confirmedBytes) const {
  if (frame.Size < 16) return false;
  const std::uint8_t* head = FView.data(frame.OffsetInSource, 16);
  if (head == nullptr || head[0] != 0xFF || head[1] != 0xD8 || head[2] != 0xFF) return false;
  if (confirmedBytes != nullptr) *confirmedBytes = 3;
  return true;
}

}  // namespace ContentRecognition::QuickTime

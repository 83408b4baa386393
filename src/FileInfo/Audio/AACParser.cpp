#include "FileInfo/Audio/AACParser.h"

namespace FileInf {

AACParser::~AACParser() = default;

void AACParser::startWalk() { FLastHeader = AACFrameHeader(); }

bool AACParser::acceptsHeaderAt(std::uint64_t offset, AACFrameHeader& header) {
  const std::uint8_t* bytes = data(offset, AACFrameHeader::size);
  if (bytes == nullptr) return false;
  header = AACFrameHeader::from(bytes);
  return header.isPlausible() && (FFrameCount == 0 || header.sameStreamAs(FLastHeader));
}

bool AACParser::parseFrame() {
  const std::uint64_t start = FPosition;
  if (data(start, AACFrameHeader::size) == nullptr) return false;  // the data ends here: no neighbours tried
  AACFrameHeader header;
  std::uint64_t at = start;
  if (!acceptsHeaderAt(start, header)) {
    static constexpr int shifts[] = {-1, -2, 1, 2, 3};
    bool found = false;
    for (int shift : shifts) {
      if (shift < 0 && start <= 2) continue;
      const std::uint64_t candidate = start + static_cast<std::int64_t>(shift);
      if (acceptsHeaderAt(candidate, header)) {
        at = candidate;
        found = true;
        break;
      }
    }
    if (!found) return false;
  }

  const std::uint64_t next = at + header.frameLength();
  // A frame shorter than the shift that found it would lead back to or before
  // this step's start: the walk could circle, so it ends here, and such a
  // frame is not counted.
  if (next <= start) return false;
  ++FFrameCount;
  FLastHeader = header;
  FPosition = next;
  return true;
}

}  // namespace FileInf

#include "FileInfo/Audio/MP3Parser.h"

#include "FileInfo/Audio/ID3Parser.h"

#include <algorithm>
#include <cstring>

namespace FileInf {

namespace {

const std::string emptyText;

// True when the frame at `at` carries an encoder's information tag ("Xing",
// "Info" or "VBRI") instead of audio: encoders write its header with their
// own channel mode and flags, which the audio frames need not share.
bool isInfoFrame(Utils::DataView& view, std::uint64_t at, const MP3FrameHeader& h) {
  if (h.layer() != 1) return false;
  const bool mono = h.channelMode() == 3;
  const std::uint32_t sideInfo = h.audioVersion() == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  const std::uint32_t crc = (h.bytes[1] & 1) == 0 ? 2 : 0;
  if (const std::uint8_t* tag = view.data(at + MP3FrameHeader::size + crc + sideInfo, 4)) {
    if (std::memcmp(tag, "Xing", 4) == 0 || std::memcmp(tag, "Info", 4) == 0) return true;
  }
  const std::uint8_t* vbri = view.data(at + 36, 4);
  return vbri != nullptr && std::memcmp(vbri, "VBRI", 4) == 0;
}

}  // namespace

MP3Parser::~MP3Parser() = default;

void MP3Parser::reset() {
  TaggedStreamParser::reset();
  FChannels = 0;
  FBitRate = 0;
  FFrequency = 0;
}

void MP3Parser::startWalk() {
  FLastHeader = MP3FrameHeader();
  FFirstIsInfo = false;
}

bool MP3Parser::continuesChain(const MP3FrameHeader& h) const {
  if (!h.isPlausible()) return false;
  if (FFrameCount == 0) return true;
  // Bit rate (variable-bit-rate streams), padding and the upper
  // mode-extension bit may change from frame to frame; nothing else may.
  const std::uint8_t* last = FLastHeader.bytes;
  // Behind an information frame only version, layer, protection and sampling
  // rate must match.
  if (FFrameCount == 1 && FFirstIsInfo) return h.bytes[1] == last[1] && h.sampling() == FLastHeader.sampling();
  return h.bytes[1] == last[1] && (h.bytes[2] & 0x0D) == (last[2] & 0x0D) && (h.bytes[3] & 0xDF) == (last[3] & 0xDF);
}

bool MP3Parser::acceptsHeaderAt(std::uint64_t offset, MP3FrameHeader& header) {
  const std::uint8_t* bytes = data(offset, MP3FrameHeader::size);
  if (bytes == nullptr) return false;
  header = MP3FrameHeader::from(bytes);
  return continuesChain(header);
}

bool MP3Parser::parseFrame() {
  MP3FrameHeader header;
  const std::uint8_t* bytes = data(FPosition, MP3FrameHeader::size);
  if (bytes == nullptr) return false;  // the data ends here: no neighbours tried
  header = MP3FrameHeader::from(bytes);
  std::uint64_t at = FPosition;
  if (!continuesChain(header)) {
    // Streams cut and joined by simple tools drift by a byte or two.
    static constexpr int shifts[] = {-1, -2, 1, 2, 3};
    bool found = false;
    for (int shift : shifts) {
      if (shift < 0 && FPosition <= 2) continue;
      const std::uint64_t candidate = FPosition + static_cast<std::int64_t>(shift);
      if (acceptsHeaderAt(candidate, header)) {
        at = candidate;
        found = true;
        break;
      }
    }
    if (!found) return false;
  }

  if (FFrameCount == 0) {
    FFirstIsInfo = isInfoFrame(*this, at, header);
    FFrequency = header.samplingRate();
    FChannels = header.channelMode() == 3 ? 1 : 2;
  }
  // An information frame's bit rate is whatever made its tag fit.
  if (FFrameCount != 0 || !FFirstIsInfo) FBitRate = std::max(FBitRate, header.bitRate());
  ++FFrameCount;
  FLastHeader = header;
  FPosition = at + header.frameLength();
  return true;
}

float MP3Parser::duration() const { return tagParser() ? tagParser()->duration() : 0.0f; }
Utils::SystemTime MP3Parser::timeStamp() const { return tagParser() ? tagParser()->timeStamp() : Utils::SystemTime(); }
const std::string& MP3Parser::title() const { return tagParser() ? tagParser()->title() : emptyText; }
const std::string& MP3Parser::artist() const { return tagParser() ? tagParser()->artist() : emptyText; }
const std::string& MP3Parser::album() const { return tagParser() ? tagParser()->album() : emptyText; }
const std::string& MP3Parser::genre() const { return tagParser() ? tagParser()->genre() : emptyText; }
const std::string& MP3Parser::copyright() const { return tagParser() ? tagParser()->copyright() : emptyText; }
const std::string& MP3Parser::originalFileName() const {
  return tagParser() ? tagParser()->originalFileName() : emptyText;
}
int MP3Parser::trackNumber() const { return tagParser() ? tagParser()->trackNumber() : 0; }

}  // namespace FileInf

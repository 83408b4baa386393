#pragma once

#include "FileInfo/Audio/MP3FrameHeader.h"
#include "FileInfo/Audio/TaggedStreamParser.h"
#include "Foundation/SystemTime.h"

#include <cstdint>
#include <string>

namespace FileInf {

// An MPEG audio elementary stream (MPEG-1, -2 and 2.5, Layers I to III,
// file type MP3) with its tags: see TaggedStreamParser for the walk, the
// tags, the size and the results. Consecutive headers must agree on every
// field except the bit rate, the padding bit and the upper mode-extension
// bit, so a variable-bit-rate stream is walked to its end; a first frame
// that holds an encoder's Xing, Info or VBRI tag needs to share only version,
// layer, protection and sampling rate with the next. A header may lie
// up to 2 bytes before or 3 after where the previous frame ends.
//
// Channels and sampling rate come from the first frame, the bit rate is the
// highest of all audio frames (an information frame's is left out); the texts, track, duration and time are those of
// the current tag (empty, 0 without one). No duration is computed from the
// frames.
class MP3Parser : public TaggedStreamParser {
 public:
  using TaggedStreamParser::TaggedStreamParser;
  ~MP3Parser() override;

  // A header that could start a stream: the test to run at a candidate byte
  // before building a parser. Reads 4 bytes.
  static bool isFrameHeader(const std::uint8_t* bytes) { return MP3FrameHeader::from(bytes).isPlausible(); }

  std::uint32_t audioChannels() const { return FChannels; }
  std::uint32_t audioBitRate() const { return FBitRate; }  // bits per second
  std::uint32_t audioFrequency() const { return FFrequency; }  // Hz

  float duration() const;
  Utils::SystemTime timeStamp() const;
  const std::string& title() const;
  const std::string& artist() const;
  const std::string& album() const;
  const std::string& genre() const;
  const std::string& copyright() const;
  const std::string& originalFileName() const;
  int trackNumber() const;

 protected:
  void reset() override;
  void startWalk() override;
  [[nodiscard]] bool parseFrame() override;
  EFileType streamType() const override { return ftMP3; }

 private:
  // The header at `offset` when it is readable and continues the chain.
  bool acceptsHeaderAt(std::uint64_t offset, MP3FrameHeader& header);
  bool continuesChain(const MP3FrameHeader& header) const;

  MP3FrameHeader FLastHeader;
  bool FFirstIsInfo = false;  // the first frame holds a Xing, Info or VBRI tag
  std::uint32_t FChannels = 0;
  std::uint32_t FBitRate = 0;
  std::uint32_t FFrequency = 0;
};

}  // namespace FileInf
